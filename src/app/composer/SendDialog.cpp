/*
 * Adds one list row per outgoing request, in the submission's order, and then fills the rows from
 * its signals: answered brings a row index with a result, finished leads to the closing count of
 * successes. Rows are created only in the constructor, so an index means the same in the list and
 * in outgoing(). Whether sending goes on is asked of the submission each time, while the window
 * itself counts just the answers received.
 */
#include "app/composer/SendDialog.h"

#include "composer/AdSubmission.h"
#include "composer/SendPreview.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nivaro {

SendDialog::SendDialog(AdSubmission& submission, QWidget* parent)
    : QDialog(parent)
    , m_submission(submission)
    , m_list(new QTreeWidget(this))
    , m_progress(new QProgressBar(this))
    , m_summary(new QLabel(this))
    , m_button(new QPushButton(QStringLiteral("Отменить"), this))
    , m_previewBox(new QCheckBox(QStringLiteral("Показывать список запросов перед отправкой"), this))
{
    // The one place the list before sending can be turned on again.
    m_previewBox->setChecked(sendPreviewEnabled());
    // Connected after the tick is set, so opening the window doesn't write the setting back.
    connect(m_previewBox, &QCheckBox::toggled, this, [](bool on) { setSendPreviewEnabled(on); });
    setWindowTitle(QStringLiteral("Отправка объявления"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({ QStringLiteral("Доска"), QStringLiteral("Результат") });
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->setMinimumWidth(560);

    const QList<OutgoingRequest>& outgoing = submission.outgoing();
    for (const OutgoingRequest& out : outgoing) {
        auto* row = new QTreeWidgetItem(m_list, { out.entry.caption, QStringLiteral("Отправляется…") });
        row->setToolTip(0, out.entry.request.text());
    }
    // With no requests the range is 0 to 0, which QProgressBar draws as a busy indicator rather
    // than an empty bar.
    m_progress->setRange(0, static_cast<int>(outgoing.size()));
    m_progress->setValue(0);
    m_summary->setText(QStringLiteral("Отправка на %1…").arg(boardsCountText(outgoing.size())));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list);
    layout->addWidget(m_progress);
    layout->addWidget(m_previewBox);
    layout->addWidget(m_button, 0, Qt::AlignRight);

    connect(&submission, &AdSubmission::answered, this, &SendDialog::onItemFinished);
    connect(&submission, &AdSubmission::finished, this, &SendDialog::onFinished);
    // The click asks for the state at that moment instead of relying on the caption, which changes
    // only in onFinished().
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (isSending())
            cancel();
        else
            accept();
    });
}

SendDialog::~SendDialog() = default;

void SendDialog::cancel()
{
    m_submission.cancel();
}

bool SendDialog::isSending() const
{
    return m_submission.isSending();
}

const AdSender& SendDialog::sender() const
{
    return m_submission.sender();
}

int SendDialog::rowCount() const
{
    return m_list->topLevelItemCount();
}

QString SendDialog::boardText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    // topLevelItem() gives null for a row out of range, which turns into an empty string here.
    return item ? item->text(0) : QString();
}

QString SendDialog::resultText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(1) : QString();
}

int SendDialog::progressValue() const
{
    return m_progress->value();
}

void SendDialog::reject()
{
    // Closing the window while sending cancels what is still open.
    if (isSending())
        cancel();
    QDialog::reject();
}

void SendDialog::onItemFinished(int row, const SendResult& result)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
        item->setText(1, result.text);
        item->setForeground(1, result.ok() ? QColor(0, 128, 0) : QColor(192, 0, 0));
    }
    // Counts answers, not row positions, so they may come in any order: answers for rows 2, 0 and
    // 1 move the bar to 1, 2 and 3.
    m_progress->setValue(++m_done);
}

void SendDialog::onFinished()
{
    int sent = 0;
    const QList<SendResult>& results = m_submission.sender().results();
    for (const SendResult& r : results)
        sent += r.ok() ? 1 : 0;
    // The total is the number of results the sender holds, not the number of rows: two successes
    // among three results read as 2 из 3.
    m_summary->setText(QStringLiteral("Отправлено: %1 из %2").arg(sent).arg(results.size()));
    m_button->setText(QStringLiteral("Закрыть"));
    Q_EMIT allFinished();
}

} // namespace nivaro
