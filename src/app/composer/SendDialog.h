#pragma once

#include "composer/AdSender.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace nivaro {

class AdSubmission;
class PostedAdCheck;
struct PostingRecord;

// The window of one sending: every ticked board with what became of the ad
// there (sent with the board's answer, refused, no connection, timed out,
// cancelled, or not sent as the board takes no ads) and, once the board took
// it, whether the ad stands on its listing. "Повторить неудачные" sends again
// to the boards that failed, their rows changing in place; a board can be
// opened from its row. It shows what the submission and the check hold and
// report; both outlive it, and closing it loses nothing (every answer is in
// the posting history).
class SendDialog : public QDialog
{
    Q_OBJECT
public:
    // `check`, when given, looks for the ad on each board that took it.
    SendDialog(AdSubmission& submission, PostedAdCheck* check, QWidget* parent = nullptr);
    ~SendDialog() override;

    void cancel();
    bool isSending() const;

    // What the window shows for row i: the board, its result and its check.
    // The requests come first, in order, then the boards that take none.
    int rowCount() const;
    QString boardText(int row) const;
    QString resultText(int row) const;
    QString checkText(int row) const;
    QString summaryText() const;
    int progressValue() const;
    const AdSender& sender() const;

    QCheckBox* previewBox() const { return m_previewBox; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* openBoardButton() const { return m_openBoard; }
    QTreeWidget* list() const { return m_list; }

Q_SIGNALS:
    void allFinished();
    void openBoard(const QString& viewAddress);

protected:
    void reject() override;

private:
    void onItemFinished(int row, const nivaro::SendResult& result);
    void onFinished();
    void onChecked(const QString& viewAddress, const QString& sending, const nivaro::PostingRecord& record);
    void retry();
    void updateButtons();

    AdSubmission& m_submission;
    PostedAdCheck* m_check;
    QTreeWidget* m_list;
    QProgressBar* m_progress;
    QLabel* m_summary;
    QPushButton* m_retry;
    QPushButton* m_openBoard;
    QPushButton* m_button;
    QCheckBox* m_previewBox;
    int m_done = 0;
};

} // namespace nivaro
