#include "composer/PostingHistory.h"

#include "platform/DateTimeText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRandomGenerator>

namespace nivaro {

namespace {

struct OutcomeName
{
    PostingRecord::Outcome outcome;
    const char* name;
};
constexpr OutcomeName OutcomeNames[] = {
    { PostingRecord::Outcome::Sent, "sent" },
    { PostingRecord::Outcome::HttpError, "http-error" },
    { PostingRecord::Outcome::NetworkError, "network-error" },
    { PostingRecord::Outcome::TimedOut, "timed-out" },
    { PostingRecord::Outcome::Cancelled, "cancelled" },
    { PostingRecord::Outcome::NotSent, "not-sent" },
    { PostingRecord::Outcome::OnBoard, "on-board" },
    { PostingRecord::Outcome::NotFound, "not-found" },
    { PostingRecord::Outcome::CheckFailed, "check-failed" },
};

QString outcomeName(PostingRecord::Outcome outcome)
{
    for (const OutcomeName& o : OutcomeNames) {
        if (o.outcome == outcome)
            return QString::fromLatin1(o.name);
    }
    return QString();
}

std::optional<PostingRecord::Outcome> outcomeFromName(const QString& name)
{
    for (const OutcomeName& o : OutcomeNames) {
        if (name == QLatin1String(o.name))
            return o.outcome;
    }
    return std::nullopt;
}

// A string member, or nothing when it is missing or not a string.
std::optional<QString> stringMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

PostingHistory::PostingHistory(QString filePath, Clock clock)
    : m_path(std::move(filePath))
    , m_clock(std::move(clock))
{ }

QString PostingHistory::pathBeside(const QString& archivePath)
{
    return QFileInfo(archivePath).absoluteDir().filePath(QString::fromLatin1(FileName));
}

QString PostingHistory::digestOf(const QString& adText)
{
    return QString::fromLatin1(QCryptographicHash::hash(adText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QDateTime PostingHistory::now() const
{
    // An empty function tests false, which leaves the system clock in use.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

PostingRecord PostingHistory::recordFor(const QString& archiveKey, const QString& firm, const QString& adText,
    const QString& board, const QString& boardAddress, const QString& sending) const
{
    PostingRecord record;
    record.archiveKey = archiveKey;
    record.textDigest = digestOf(adText);
    record.board = board;
    record.boardAddress = boardAddress;
    record.time = now();
    record.sending = sending;
    record.firm = firm;
    record.adStart = firstWords(adText);
    return record;
}

QByteArray PostingHistory::encode(const PostingRecord& r)
{
    QJsonObject object;
    object.insert(QStringLiteral("key"), r.archiveKey);
    object.insert(QStringLiteral("text"), r.textDigest);
    object.insert(QStringLiteral("board"), r.board);
    object.insert(QStringLiteral("boardAddress"), r.boardAddress);
    object.insert(QStringLiteral("request"), r.request);
    object.insert(QStringLiteral("time"), r.time.toUTC().toString(Qt::ISODate));
    object.insert(QStringLiteral("outcome"), outcomeName(r.outcome));
    object.insert(QStringLiteral("status"), r.httpStatus);
    object.insert(QStringLiteral("answer"), r.answer);
    // Written only when set, so that a record of an older program reads the same.
    if (!r.sending.isEmpty())
        object.insert(QStringLiteral("sending"), r.sending);
    if (!r.firm.isEmpty())
        object.insert(QStringLiteral("firm"), r.firm);
    if (!r.adStart.isEmpty())
        object.insert(QStringLiteral("adStart"), r.adStart);
    // Compact JSON escapes every line break inside a value: one record, one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PostingRecord> PostingHistory::decode(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    if (line.isEmpty() || line.size() > MaxLineBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    PostingRecord r;
    const auto key = stringMember(object, "key");
    const auto text = stringMember(object, "text");
    const auto board = stringMember(object, "board");
    const auto address = stringMember(object, "boardAddress");
    const auto time = stringMember(object, "time");
    const auto outcome = stringMember(object, "outcome");
    if (!key || !text || !board || !address || !time || !outcome)
        return std::nullopt;
    r.archiveKey = *key;
    r.textDigest = *text;
    r.board = *board;
    r.boardAddress = *address;
    r.request = stringMember(object, "request").value_or(QString());
    r.answer = stringMember(object, "answer").value_or(QString());
    r.sending = stringMember(object, "sending").value_or(QString());
    r.firm = stringMember(object, "firm").value_or(QString());
    r.adStart = stringMember(object, "adStart").value_or(QString());
    r.time = QDateTime::fromString(*time, Qt::ISODate);
    if (!r.time.isValid())
        return std::nullopt;
    r.time = r.time.toUTC();
    const auto parsedOutcome = outcomeFromName(*outcome);
    if (!parsedOutcome)
        return std::nullopt;
    r.outcome = *parsedOutcome;
    const QJsonValue status = object.value(QStringLiteral("status"));
    if (status.isDouble()) {
        const double value = status.toDouble();
        if (value >= 0 && value < 1000)
            r.httpStatus = static_cast<int>(value);
    }
    return r;
}

bool PostingHistory::append(const PostingRecord& record) const
{
    if (m_path.isEmpty())
        return false;
    QFile file(m_path);
    // ReadWrite creates a missing file, keeps what an existing one holds, and lets the last byte
    // be read back below.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray line = encode(record) + '\n';
    // A line cut short by a crash must not swallow the next record.
    if (file.size() > 0) {
        if (!file.seek(file.size() - 1))
            return false;
        char last = 0;
        if (file.read(&last, 1) != 1)
            return false;
        // The extra line break leaves the fragment on a line of its own for decode to judge.
        // Without it, fragment and new record would form one malformed line and both would be
        // lost.
        if (last != '\n')
            line.prepend('\n');
    }
    if (!file.seek(file.size()))
        return false;
    if (file.write(line) != line.size())
        return false;
    return file.flush();
}

QList<PostingRecord> PostingHistory::read() const
{
    QList<PostingRecord> records;
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return records;
    while (!file.atEnd()) {
        // Read at most one allowed line; the rest of an overlong one is skipped.
        QByteArray line = file.readLine(MaxLineBytes + 2);
        if (line.isEmpty())
            break;
        // A piece without a line break is still a whole line when the file ends there. Otherwise
        // it hit the read limit and is the start of an overlong line.
        const bool complete = line.endsWith('\n') || file.atEnd();
        if (!complete) {
            // Reads on in pieces of limited size until one ends the overlong line, so that its
            // tail is not taken for a new record.
            while (!file.atEnd() && !line.endsWith('\n'))
                line = file.readLine(MaxLineBytes + 2);
            continue;
        }
        if (auto record = decode(line))
            records.append(std::move(*record));
    }
    return records;
}

QList<PostingRecord> PostingHistory::sendsOf(
    const QList<PostingRecord>& records, const QString& archiveKey, const QString& adText)
{
    const QString digest = digestOf(adText);
    QList<PostingRecord> out;
    for (const PostingRecord& r : records) {
        if (r.isCheck())
            continue;
        const bool byKey = !archiveKey.isEmpty() && r.archiveKey == archiveKey;
        const bool unsavedSameText = r.archiveKey.isEmpty() && r.textDigest == digest;
        if (byKey || unsavedSameText)
            out.append(r);
    }
    return out;
}

std::optional<PostingRecord> PostingHistory::recentSend(
    const QList<PostingRecord>& records, const QString& adText, const QString& boardAddress, const QDateTime& now)
{
    const QString digest = digestOf(adText);
    const QDateTime since = now.addSecs(-std::chrono::seconds(RepeatWindow).count());
    std::optional<PostingRecord> latest;
    for (const PostingRecord& r : records) {
        if (!r.reached() || r.textDigest != digest || r.boardAddress.compare(boardAddress, Qt::CaseInsensitive) != 0)
            continue;
        // A time in the future (a clock set back) still counts as recent.
        if (r.time < since)
            continue;
        if (!latest || r.time > latest->time)
            latest = r;
    }
    return latest;
}

QString PostingHistory::describe(const PostingRecord& r)
{
    return QStringLiteral("%1 — %2: %3").arg(dateTimeText(r.time.toLocalTime()), r.board, r.answer);
}

QString PostingHistory::checkText(const PostingRecord& record)
{
    using O = PostingRecord::Outcome;
    switch (record.outcome) {
    case O::OnBoard:
        return QStringLiteral("на доске (проверено %1)").arg(dateTimeText(record.time.toLocalTime()));
    case O::NotFound:
        return QStringLiteral("не найдено (проверено %1)").arg(dateTimeText(record.time.toLocalTime()));
    case O::CheckFailed:
        return QStringLiteral("не проверено: %1").arg(record.answer);
    default:
        return {};
    }
}

QString PostingHistory::firstWords(const QString& text, qsizetype maxCharacters)
{
    const QString simple = text.simplified();
    if (simple.size() <= maxCharacters)
        return simple;
    qsizetype cut = simple.lastIndexOf(u' ', maxCharacters);
    if (cut <= 0)
        cut = maxCharacters;
    if (simple.at(cut - 1).isHighSurrogate())
        --cut;
    return simple.left(cut) + QChar(0x2026);
}

QString PostingHistory::newSendingId()
{
    // The time orders sendings in the file; the random part keeps two
    // sendings of one millisecond (two copies of the program) apart.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + u'-'
        + QString::number(QRandomGenerator::global()->generate(), 16);
}

} // namespace nivaro
