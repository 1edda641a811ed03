#pragma once

#include "catalogue/SiteTable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace nivaro {

// The fingerprints of the ads the user has been shown, per board (by the
// board's address), so that an ad not seen before can be marked as new. Kept
// in a file of its own beside the archive ("SeenAds.txt"); the archive is
// never touched. A missing, unreadable or damaged file reads as empty: every
// ad is then new, which is no failure worth a message.
//
// The file is bounded: a board keeps its latest `MaxPrintsPerBoard` prints,
// and only the `MaxBoards` boards seen last are kept.
class SeenAds
{
public:
    static constexpr const char* FileName = "SeenAds.txt";
    static constexpr int MaxPrintsPerBoard = 1000;
    static constexpr int MaxBoards = 100;

    SeenAds() = default;
    explicit SeenAds(QString filePath);

    // The file in the folder of the archive at `archivePath`.
    static QString pathBeside(const QString& archivePath);

    QString filePath() const { return m_path; }
    // Whether the file was there but could not be read as such (it will be
    // written afresh at the next save).
    bool wasDamaged() const { return m_damaged; }

    // The board key of an address: without fragment and user info, and with
    // a known kind's base address replaced by the kind's name, so that a
    // board keeps its prints when its site moves (the sample boards take new
    // ports at every start).
    static QString boardKey(const QString& address, const SiteTable& sites);

    bool seen(const QString& board, const QString& fingerprint) const;
    // A copy of the board's prints, for work on another thread.
    QSet<QString> printsOf(const QString& board) const;
    // Adds the prints the user has now been shown (already known ones move to
    // the newest end), dropping the oldest beyond the bounds.
    void record(const QString& board, const QStringList& fingerprints);
    int boardCount() const { return int(m_order.size()); }

    // Writes the file whole (or not at all). False when it cannot be written.
    bool save() const;

private:
    void load();

    struct Board
    {
        QStringList order; // oldest first
        QSet<QString> prints;
    };
    QString m_path;
    bool m_damaged = false;
    QHash<QString, Board> m_boards;
    QStringList m_order; // boards, least recently recorded first
};

} // namespace nivaro
