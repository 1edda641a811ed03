#pragma once

#include "composer/PostingHistory.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace nivaro {

// One board of one sending, as the history window lists it: the latest
// answer the board gave (a retry replaces the failure before it) and the
// latest check whether the ad stands there.
struct HistoryRow
{
    PostingRecord send; // the latest send record of this board in this sending
    std::optional<PostingRecord> check; // the latest check of it, if any
    int attempts = 1; // how many answers this board gave in this sending
};

// The rows of `records` (in file order), newest sending first, the boards of
// one sending in the order they were sent. A record of an older program,
// which names no sending, is a row of its own.
QList<HistoryRow> historyRows(const QList<PostingRecord>& records);

// The rows whose ad (firm or first words) holds every word of `adWords`,
// letter case ignored, and whose board is `boardAddress` (empty: any board).
QList<HistoryRow> filterHistory(const QList<HistoryRow>& rows, QStringView adWords, const QString& boardAddress);

// The rows as a spreadsheet reads them: CSV in UTF-8 with a byte order mark,
// ";" between fields (what a spreadsheet set to Russian expects), CR LF
// between rows, a heading row first.
QByteArray historyCsv(const QList<HistoryRow>& rows);

} // namespace nivaro
