/*
 * Keeps ad fingerprints per board in memory and in a text file: a header line, then one line per
 * board with its key, a tab and its prints parted by blanks. Each board holds its prints twice, as
 * a list for age and as a set for lookup, and the two must change together. load() fills the store
 * once, record() reorders and trims it, and save() writes it in the order load() reads back.
 * Callers build the board argument with boardKey(), so that lookups and records meet.
 */
#include "digest/SeenAds.h"

#include "platform/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace nivaro {

namespace {

constexpr QByteArrayView Header = "NivaroSeenAds 1";

// Exactly 16 lower-case hex digits. record() does not check this form, but a single print that
// breaks it makes load() turn down the whole file.
bool isPrint(QByteArrayView text)
{
    if (text.size() != 16)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

SeenAds::SeenAds(QString filePath)
    : m_path(std::move(filePath))
{
    load();
}

QString SeenAds::pathBeside(const QString& archivePath)
{
    return QFileInfo(archivePath).absoluteDir().filePath(QString::fromLatin1(FileName));
}

QString SeenAds::boardKey(const QString& address, const SiteTable& sites)
{
    const QUrl url(address);
    // Dropping the fragment gives links to different spots of one page the same key; dropping the
    // user info keeps it out of the file. Text that is no valid address is used as it stands.
    const QString clean
        = url.isValid() ? url.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString() : address;
    if (const std::optional<SiteKind> kind = sites.recognise(clean)) {
        const QString base = sites.baseAddress(*kind);
        // The base is matched without regard to case, while the rest keeps its own. A recognised
        // address that does not begin with the base keeps its full text as key.
        if (clean.startsWith(base, Qt::CaseInsensitive))
            return siteKindName(*kind) + u':' + clean.sliced(base.size());
    }
    return clean;
}

void SeenAds::load()
{
    QFile file(m_path);
    if (!file.exists())
        return;
    // A file far beyond what the bounds allow is not ours.
    constexpr qint64 Limit = qint64(MaxBoards) * (MaxPrintsPerBoard * 17 + 4096) + 64;
    if (file.size() > Limit || !file.open(QIODevice::ReadOnly)) {
        m_damaged = true;
        return;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Parsed into locals and moved to the members only when every line was sound, so a damaged
    // file never leaves half a store.
    QHash<QString, Board> boards;
    QStringList order;
    bool ok = !lines.isEmpty() && lines.first().trimmed() == Header;
    for (qsizetype i = 1; ok && i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype tab = line.indexOf('\t');
        // Turns down a line without a tab (-1) as well as one with an empty key (0).
        if (tab <= 0) {
            ok = false;
            break;
        }
        const QString key = QString::fromUtf8(line.first(tab));
        if (boards.contains(key)) {
            ok = false;
            break;
        }
        Board board;
        for (const QByteArray& print : line.sliced(tab + 1).trimmed().split(' ')) {
            if (print.isEmpty())
                continue;
            if (!isPrint(print)) {
                // The break leaves only the inner loop; the outer one ends through its test of ok.
                ok = false;
                break;
            }
            const QString p = QString::fromLatin1(print);
            if (!board.prints.contains(p)) {
                board.prints.insert(p);
                board.order.append(p);
            }
        }
        boards.insert(key, std::move(board));
        order.append(key);
    }
    if (!ok) {
        m_damaged = true;
        return;
    }
    m_boards = std::move(boards);
    m_order = std::move(order);
}

bool SeenAds::seen(const QString& board, const QString& fingerprint) const
{
    const auto it = m_boards.constFind(board);
    return it != m_boards.constEnd() && it->prints.contains(fingerprint);
}

QSet<QString> SeenAds::printsOf(const QString& board) const
{
    // value() gives an empty board for an unknown key and, unlike operator[], adds none.
    return m_boards.value(board).prints;
}

void SeenAds::record(const QString& board, const QStringList& fingerprints)
{
    Board& b = m_boards[board];
    m_order.removeOne(board);
    m_order.append(board);
    // The prints go to the end in the order of their last sighting, the ones
    // seen before taken from where they stood: in one pass over each list, as
    // a big page repeats its prints by the thousand and a search of the list
    // for each of them held the window up for a tenth of a second.
    QSet<QString> incoming(fingerprints.cbegin(), fingerprints.cend());
    // With a, b, c stored and d, b, d coming in, this leaves a, c. The backward walk then takes d
    // and b, skips the first d because it is no longer in incoming, and the reversal gives b, d.
    // The list ends as a, c, b, d.
    b.order.removeIf([&](const QString& print) { return incoming.contains(print); });
    QStringList latest;
    latest.reserve(incoming.size());
    for (auto it = fingerprints.crbegin(); it != fingerprints.crend(); ++it)
        if (incoming.remove(*it))
            latest.append(*it);
    std::reverse(latest.begin(), latest.end());
    for (const QString& print : std::as_const(latest))
        b.prints.insert(print);
    b.order += latest;
    if (b.order.size() > MaxPrintsPerBoard) {
        // With 1030 prints, extra is 30 and entries 0 to 29, the oldest, leave the set first and
        // then the list.
        const qsizetype extra = b.order.size() - MaxPrintsPerBoard;
        for (qsizetype i = 0; i < extra; ++i)
            b.prints.remove(b.order.at(i));
        b.order.remove(0, extra);
    }
    // The board just recorded stands last in m_order, so it is not the one dropped.
    while (m_order.size() > MaxBoards)
        m_boards.remove(m_order.takeFirst());
}

bool SeenAds::save() const
{
    // A default-constructed store has no path and lives in memory only.
    if (m_path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QByteArray text = Header.toByteArray() + '\n';
    // Written from m_order, as the hash has no order of its own; after a reload the oldest board
    // is still the first to go.
    for (const QString& key : m_order) {
        // An address holds no tab or line break once parsed; one that does is left out.
        if (key.contains(u'\t') || key.contains(u'\n') || key.contains(u'\r'))
            continue;
        text += key.toUtf8() + '\t' + m_boards.value(key).order.join(u' ').toLatin1() + '\n';
    }
    return PrivateProfile::replaceFile(m_path, text);
}

} // namespace nivaro
