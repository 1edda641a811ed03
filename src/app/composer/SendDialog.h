#pragma once

#include "composer/AdSender.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace nivaro {

class AdSubmission;

// The window of one sending: every board the ad goes to with its result,
// a progress bar, and a button that cancels while sending and closes after.
// It shows what the submission holds and reports; the submission, which
// outlives it, does the sending.
class SendDialog : public QDialog {
    Q_OBJECT
public:
    explicit SendDialog(AdSubmission& submission, QWidget* parent = nullptr);
    ~SendDialog() override;

    void cancel();
    bool isSending() const;

    // What the window shows for row i: the board and its result.
    int rowCount() const;
    QString boardText(int row) const;
    QString resultText(int row) const;
    int progressValue() const;
    const AdSender& sender() const;

    QCheckBox* previewBox() const { return m_previewBox; }

Q_SIGNALS:
    void allFinished();

protected:
    void reject() override;

private:
    void onItemFinished(int row, const nivaro::SendResult& result);
    void onFinished();

    AdSubmission& m_submission;
    QTreeWidget* m_list;
    QProgressBar* m_progress;
    QLabel* m_summary;
    QPushButton* m_button;
    QCheckBox* m_previewBox;
    int m_done = 0;
};

} // namespace nivaro
