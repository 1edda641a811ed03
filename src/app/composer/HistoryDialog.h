#pragma once

#include "composer/HistoryTable.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace nivaro {

class PostedAdCheck;

// "История отправки": every board of every sending with its ad (firm and
// first words), date, outcome and the latest check whether the ad stands on
// the board; filtered by the ad's words and by board; a board's page opened
// from its row; a check asked for the chosen rows; the shown rows saved as
// CSV for a spreadsheet.
class HistoryDialog : public QDialog
{
    Q_OBJECT
public:
    HistoryDialog(PostingHistory history, PostedAdCheck* check, QWidget* parent = nullptr);

    // Reads the history file again and lists what the filters let through.
    void refresh();
    int shownCount() const;
    const QList<HistoryRow>& shownRows() const { return m_shown; }
    // Writes the shown rows to `path`; false, with the reason told, on failure.
    bool exportCsv(const QString& path);
    // Checks the chosen rows (every shown row when none is chosen).
    void checkChosen();

    QLineEdit* adFilter() const { return m_adFilter; }
    QComboBox* boardFilter() const { return m_boardFilter; }
    QTreeWidget* list() const { return m_list; }
    QLabel* statusLabel() const { return m_status; }

Q_SIGNALS:
    void openBoard(const QString& viewAddress);

private:
    void applyFilter();

    PostingHistory m_history;
    PostedAdCheck* m_check;
    QList<HistoryRow> m_rows;
    QList<HistoryRow> m_shown;
    QLineEdit* m_adFilter;
    QComboBox* m_boardFilter;
    QTreeWidget* m_list;
    QLabel* m_status;
};

} // namespace nivaro
