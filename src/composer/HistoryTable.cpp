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
    QList<HistoryRow> rows;
    QHash<QString, qsizetype> bySendingBoard;
    QList<PostingRecord> checks;
    for (const PostingRecord& r : records) {
        if (r.isCheck()) {
            checks.append(r);
            continue;
        }
        if (r.sending.isEmpty()) {
            rows.append({ r, std::nullopt, 1 });
            continue;
        }
        const QString key = rowKey(r);
        const auto it = bySendingBoard.constFind(key);
        if (it == bySendingBoard.constEnd()) {
            bySendingBoard.insert(key, rows.size());
            rows.append({ r, std::nullopt, 1 });
        } else {
            HistoryRow& row = rows[*it];
            row.send = r;
            ++row.attempts;
        }
    }
    for (const PostingRecord& c : checks) {
        const auto it = bySendingBoard.constFind(rowKey(c));
        if (it != bySendingBoard.constEnd())
            rows[*it].check = c; // file order: the later check wins
    }
    // Newest sending first; a sending's boards keep their order. A sending is
    // as old as its first row.
    QHash<QString, QDateTime> sendingStart;
    for (const HistoryRow& row : rows) {
        const QString id = row.send.sending.isEmpty() ? rowKey(row.send) + row.send.time.toString(Qt::ISODateWithMs)
                                                      : row.send.sending;
        if (!sendingStart.contains(id))
            sendingStart.insert(id, row.send.time);
    }
    auto idOf = [](const HistoryRow& row) {
        return row.send.sending.isEmpty() ? rowKey(row.send) + row.send.time.toString(Qt::ISODateWithMs)
                                          : row.send.sending;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const HistoryRow& a, const HistoryRow& b) {
        const QString ia = idOf(a);
        const QString ib = idOf(b);
        if (ia == ib)
            return false;
        const QDateTime ta = sendingStart.value(ia);
        const QDateTime tb = sendingStart.value(ib);
        return ta != tb ? ta > tb : ia > ib;
    });
    return rows;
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
            dateTimeText(r.time.toLocalTime()), r.firm, r.adStart, r.board, r.boardAddress, r.answer,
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
