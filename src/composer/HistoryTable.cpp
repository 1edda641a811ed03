#include "composer/HistoryTable.h"

#include "platform/DateTimeText.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace nivaro {

namespace {

QString rowKey(const PostingRecord& r)
{
    return r.sending + u'\n' + r.boardAddress.toCaseFolded();
}

QString csvField(QString value)
{
    // A text a spreadsheet would take for a formula stays text.
    if (!value.isEmpty() && (value[0] == u'=' || value[0] == u'+' || value[0] == u'@'))
        value.prepend(u'\'');
    if (value.contains(u';') || value.contains(u'"') || value.contains(u'\n') || value.contains(u'\r')) {
        value.replace(QLatin1String("\""), QLatin1String("\"\""));
        value = u'"' + value + u'"';
    }
    return value;
}

} // namespace

QList<HistoryRow> historyRows(const QList<PostingRecord>& records)
{
    // A sending is as old as its first record; one of an older program, which
    // names no sending, stands alone.
    auto sendingOf = [](const PostingRecord& r, qsizetype at) {
        return r.sending.isEmpty() ? QStringLiteral("#%1").arg(at) : r.sending;
    };
    QList<HistoryRow> rows;
    QList<QString> rowSending;
    QHash<QString, qsizetype> bySendingBoard;
    QHash<QString, QDateTime> sendingStart;
    QList<PostingRecord> checks;
    for (qsizetype at = 0; at < records.size(); ++at) {
        const PostingRecord& r = records[at];
        if (r.isCheck()) {
            checks.append(r);
            continue;
        }
        const QString sending = sendingOf(r, at);
        if (!sendingStart.contains(sending))
            sendingStart.insert(sending, r.time);
        const QString key = r.sending.isEmpty() ? QString() : rowKey(r);
        const auto it = key.isEmpty() ? bySendingBoard.constEnd() : bySendingBoard.constFind(key);
        if (it != bySendingBoard.constEnd()) {
            HistoryRow& row = rows[*it];
            row.send = r; // the latest answer wins
            ++row.attempts;
            continue;
        }
        if (!key.isEmpty())
            bySendingBoard.insert(key, rows.size());
        rows.append({ r, std::nullopt, 1 });
        rowSending.append(sending);
    }
    for (const PostingRecord& c : checks) {
        const auto it = bySendingBoard.constFind(rowKey(c));
        if (it != bySendingBoard.constEnd())
            rows[*it].check = c; // file order: the later check wins
    }
    // Newest sending first; a sending's boards keep their order.
    QList<qsizetype> order(rows.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QDateTime ta = sendingStart.value(rowSending[a]);
        const QDateTime tb = sendingStart.value(rowSending[b]);
        return ta != tb ? ta > tb : rowSending[a] > rowSending[b];
    });
    QList<HistoryRow> sorted;
    sorted.reserve(rows.size());
    for (qsizetype i : order)
        sorted.append(rows[i]);
    return sorted;
}

QList<HistoryRow> filterHistory(const QList<HistoryRow>& rows, QStringView adWords, const QString& boardAddress)
{
    const QStringList words = adWords.toString().toCaseFolded().split(u' ', Qt::SkipEmptyParts);
    QList<HistoryRow> out;
    for (const HistoryRow& row : rows) {
        if (!boardAddress.isEmpty() && row.send.boardAddress.compare(boardAddress, Qt::CaseInsensitive) != 0)
            continue;
        const QString ad = (row.send.firm + u' ' + row.send.adStart).toCaseFolded();
        const bool all = std::all_of(words.cbegin(), words.cend(), [&](const QString& w) { return ad.contains(w); });
        if (all)
            out.append(row);
    }
    return out;
}

QByteArray historyCsv(const QList<HistoryRow>& rows)
{
    QStringList lines;
    lines.append(QStringLiteral("Дата;Фирма;Объявление;Доска;Адрес доски;Результат;На доске"));
    for (const HistoryRow& row : rows) {
        const PostingRecord& r = row.send;
        const QString fields[] = {
            dateTimeText(r.time.toLocalTime()),
            r.firm,
            r.adStart,
            r.board,
            r.boardAddress,
            r.answer,
            row.check ? PostingHistory::checkText(*row.check) : QString(),
        };
        QStringList cells;
        for (const QString& f : fields)
            cells.append(csvField(f));
        lines.append(cells.join(u';'));
    }
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

} // namespace nivaro
