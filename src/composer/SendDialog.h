#pragma once

#include "composer/AdSender.h"
#include "composer/BoardCodepages.h"
#include "composer/SubmitRequest.h"

#include <QDialog>

#include <chrono>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace nivaro {

// The window of one sending: every board the ad goes to with its result,
// a progress bar, and a button that cancels while sending and closes after.
class SendDialog : public QDialog {
    Q_OBJECT
public:
    SendDialog(const SubmitRequests& requests, const BoardCodepages& codePages,
               QWidget* parent = nullptr);
    ~SendDialog() override;

    void setTimeout(std::chrono::milliseconds timeout);
    void start();
    void cancel();
    bool isSending() const;

    // What the window shows for row i: the board and its result.
    int rowCount() const;
    QString boardText(int row) const;
    QString resultText(int row) const;
    int progressValue() const;
    const AdSender& sender() const { return *m_sender; }

    QCheckBox* previewBox() const { return m_previewBox; }

Q_SIGNALS:
    // Request `row` (in the order given) has its answer.
    void requestFinished(int row, const nivaro::SendResult& result);
    void allFinished();

protected:
    void reject() override;

private:
    void onItemFinished(int row, const nivaro::SendResult& result);
    void onFinished();

    AdSender* m_sender;
    QList<AdSender::Item> m_pendingItems;
    QTreeWidget* m_list;
    QProgressBar* m_progress;
    QLabel* m_summary;
    QPushButton* m_button;
    QCheckBox* m_previewBox;
    int m_done = 0;
};

} // namespace nivaro
