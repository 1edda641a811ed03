/*
 * Shows the progress of one sending. The constructor turns each request into a queued item and a
 * list row, start hands the queue to the sender, and the sender's signals then fill in the
 * results, the bar and the summary. The sender's row numbers index the list directly, so queue and
 * list must keep the same order.
 */
#include "composer/SendDialog.h"

#include "composer/AdSender.h"
#include "composer/SendPreview.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nivaro {

SendDialog::SendDialog(const SubmitRequests& requests, const BoardCodepages& codePages,
                       QWidget* parent)
    : QDialog(parent)
    , m_sender(new AdSender(this))
    , m_list(new QTreeWidget(this))
    , m_progress(new QProgressBar(this))
    , m_summary(new QLabel(this))
    , m_button(new QPushButton(QStringLiteral("Отменить"), this))
    , m_previewBox(new QCheckBox(QStringLiteral("Показывать список запросов перед отправкой"), this))
{
    // The one place the list before sending can be turned on again.
    m_previewBox->setChecked(sendPreviewEnabled());
    // Connected after the box got its stored state, so that showing the setting does not write it
    // back.
    connect(m_previewBox, &QCheckBox::toggled, this, [](bool on) { setSendPreviewEnabled(on); });
    setWindowTitle(QStringLiteral("Отправка объявления"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({ QStringLiteral("Доска"), QStringLiteral("Результат") });
    m_list->setRootIsDecorated(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->setMinimumWidth(560);

    QList<AdSender::Item> items;
    for (const RequestEntry& entry : requests) {
        // The address is encoded here, in the code page of the board's site kind, so a later
        // change to the code pages does not reach this sending. The tooltip shows the request's
        // text form instead.
        const QUrl url = entry.request.wireUrl(codePages.codePage(entry.request.kind));
        items.append({ entry.key, entry.caption, url });
        auto* row = new QTreeWidgetItem(m_list, { entry.caption, QStringLiteral("Отправляется…") });
        row->setToolTip(0, entry.request.text());
    }
    m_progress->setRange(0, static_cast<int>(items.size()));
    m_progress->setValue(0);
    m_summary->setText(QStringLiteral("Отправка на %1 досок…").arg(items.size()));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list);
    layout->addWidget(m_progress);
    layout->addWidget(m_previewBox);
    layout->addWidget(m_button, 0, Qt::AlignRight);

    connect(m_sender, &AdSender::itemFinished, this, &SendDialog::onItemFinished);
    connect(m_sender, &AdSender::finished, this, &SendDialog::onFinished);
    // The button asks the sender for its state at each click, so its label plays no part in what
    // it does.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (isSending())
            cancel();
        else
            accept();
    });
    // Nothing is sent until start is called, which leaves the caller time to set a timeout or
    // connect to the signals.
    m_pendingItems = items;
}

SendDialog::~SendDialog() = default;

void SendDialog::setTimeout(std::chrono::milliseconds timeout)
{
    m_sender->setTimeout(timeout);
}

void SendDialog::start()
{
    m_done = 0;
    m_sender->send(m_pendingItems);
}

void SendDialog::cancel()
{
    m_sender->cancel();
}

bool SendDialog::isSending() const
{
    return m_sender->isRunning();
}

int SendDialog::rowCount() const
{
    return m_list->topLevelItemCount();
}

QString SendDialog::boardText(int row) const
{
    // Qt returns null for a row out of range, which becomes an empty text.
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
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

// Escape and the window's close button end up here, while the dialog's own button closes it
// through accept.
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
    // Counts answers, failed ones included, in the order they come, which need not be row order.
    m_progress->setValue(++m_done);
    // Emitted last, so a listener already finds the new result and progress in the window.
    Q_EMIT requestFinished(row, result);
}

void SendDialog::onFinished()
{
    int sent = 0;
    for (const SendResult& r : m_sender->results())
        sent += r.ok() ? 1 : 0;
    m_summary->setText(QStringLiteral("Отправлено: %1 из %2").arg(sent).arg(m_sender->results().size()));
    m_button->setText(QStringLiteral("Закрыть"));
    Q_EMIT allFinished();
}

} // namespace nivaro
