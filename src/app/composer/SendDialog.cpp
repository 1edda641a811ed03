#include "app/composer/SendDialog.h"

#include "composer/AdSubmission.h"
#include "composer/PostingHistory.h"
#include "composer/SendPreview.h"
#include "digest/PostedAdCheck.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nivaro {

namespace {

const QColor Good(0, 128, 0);
const QColor Bad(192, 0, 0);
const QColor Neutral(96, 96, 96);

enum Column { BoardColumn, ResultColumn, CheckColumn };

} // namespace

SendDialog::SendDialog(AdSubmission& submission, PostedAdCheck* check, QWidget* parent)
    : QDialog(parent)
    , m_submission(submission)
    , m_check(check)
    , m_list(new QTreeWidget(this))
    , m_progress(new QProgressBar(this))
    , m_summary(new QLabel(this))
    , m_retry(new QPushButton(QStringLiteral("Повторить неудачные"), this))
    , m_openBoard(new QPushButton(QStringLiteral("Открыть страницу доски"), this))
    , m_button(new QPushButton(QStringLiteral("Отменить"), this))
    , m_previewBox(new QCheckBox(QStringLiteral("Показывать список запросов перед отправкой"), this))
{
    // The one place the list before sending can be turned on again.
    m_previewBox->setChecked(sendPreviewEnabled());
    connect(m_previewBox, &QCheckBox::toggled, this, [](bool on) { setSendPreviewEnabled(on); });
    setWindowTitle(QStringLiteral("Отправка объявления"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({ QStringLiteral("Доска"), QStringLiteral("Результат"), QStringLiteral("На доске") });
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(true);
    m_list->header()->setSectionResizeMode(BoardColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(ResultColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(CheckColumn, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    m_list->setMinimumSize(780, 200);
    m_summary->setWordWrap(true);
    m_summary->setObjectName(QStringLiteral("summary"));
    m_button->setObjectName(QStringLiteral("closeButton"));
    m_retry->setToolTip(QStringLiteral("Отправить объявление ещё раз только на доски, где отправка не удалась"));
    m_openBoard->setToolTip(QStringLiteral("Открыть выбранную доску в окне программы"));

    const QList<OutgoingRequest>& outgoing = submission.outgoing();
    for (const OutgoingRequest& out : outgoing) {
        auto* row = new QTreeWidgetItem(m_list, { out.entry.caption, QStringLiteral("Отправляется…"), QString() });
        row->setData(BoardColumn, Qt::UserRole, out.entry.viewAddress);
        row->setToolTip(BoardColumn, out.entry.request.text());
    }
    for (const PassedOverBoard& board : submission.passedOver()) {
        auto* row = new QTreeWidgetItem(
            m_list, { board.caption, QStringLiteral("Не отправлено: %1").arg(board.reason), QString() });
        row->setData(BoardColumn, Qt::UserRole, board.viewAddress);
        row->setToolTip(BoardColumn, board.viewAddress);
        row->setToolTip(ResultColumn, row->text(ResultColumn));
        row->setForeground(ResultColumn, Neutral);
    }
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_progress->setRange(0, std::max<int>(1, int(outgoing.size())));
    m_progress->setValue(0);
    if (outgoing.isEmpty()) {
        m_summary->setText(AdSubmission::noRequestsText(submission.passedOver()));
        m_progress->hide();
        m_button->setText(QStringLiteral("Закрыть"));
    } else {
        QString text = QStringLiteral("Отправка на %1…").arg(boardsCountText(outgoing.size()));
        if (!submission.passedOver().isEmpty())
            text += QStringLiteral(
                " Ещё %1 объявления из программы не принимают: их можно открыть и разместить объявление вручную.")
                        .arg(boardsCountText(submission.passedOver().size()));
        m_summary->setText(text);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_retry);
    buttons->addWidget(m_openBoard);
    buttons->addStretch(1);
    buttons->addWidget(m_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_progress);
    layout->addWidget(m_previewBox);
    layout->addLayout(buttons);

    connect(&submission, &AdSubmission::answered, this, &SendDialog::onItemFinished);
    connect(&submission, &AdSubmission::finished, this, &SendDialog::onFinished);
    if (m_check)
        connect(m_check, &PostedAdCheck::checked, this,
            [this](const PostedAdCheck::Target& target, const PostingRecord& record) {
                onChecked(target.viewAddress, target.sending, record);
            });
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (isSending())
            cancel();
        else
            accept();
    });
    connect(m_retry, &QPushButton::clicked, this, &SendDialog::retry);
    connect(m_openBoard, &QPushButton::clicked, this, [this] {
        if (const QTreeWidgetItem* item = m_list->currentItem())
            Q_EMIT openBoard(item->data(BoardColumn, Qt::UserRole).toString());
    });
    connect(m_list, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem* item) { Q_EMIT openBoard(item->data(BoardColumn, Qt::UserRole).toString()); });
    updateButtons();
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
    return item ? item->text(BoardColumn) : QString();
}

QString SendDialog::resultText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(ResultColumn) : QString();
}

QString SendDialog::checkText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(CheckColumn) : QString();
}

QString SendDialog::summaryText() const
{
    return m_summary->text();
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
        item->setText(ResultColumn, result.text);
        item->setToolTip(ResultColumn, result.text);
        item->setForeground(ResultColumn, result.ok() ? Good : Bad);
        if (result.ok() && m_check) {
            item->setText(CheckColumn, QStringLiteral("проверяется…"));
            item->setForeground(CheckColumn, Neutral);
        }
    }
    m_progress->setValue(std::min(++m_done, m_progress->maximum()));
}

void SendDialog::onFinished()
{
    int sent = 0;
    for (const std::optional<SendResult>& r : m_submission.results())
        sent += r && r->ok() ? 1 : 0;
    const qsizetype total = m_submission.outgoing().size();
    QString text = QStringLiteral("Отправлено: %1 из %2.").arg(sent).arg(total);
    if (const qsizetype failed = m_submission.failedRows().size())
        text += QStringLiteral(" Не удалось: %1 — можно повторить.").arg(failed);
    if (!m_submission.passedOver().isEmpty())
        text += QStringLiteral(" Не принимают объявления из программы: %1.").arg(m_submission.passedOver().size());
    m_summary->setText(text);
    m_button->setText(QStringLiteral("Закрыть"));
    updateButtons();
    Q_EMIT allFinished();
}

void SendDialog::onChecked(const QString& viewAddress, const QString& sending, const PostingRecord& record)
{
    if (sending != m_submission.sendingId())
        return;
    for (int i = 0; i < m_submission.outgoing().size(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (!item || item->data(BoardColumn, Qt::UserRole).toString().compare(viewAddress, Qt::CaseInsensitive) != 0)
            continue;
        const QString text = PostingHistory::checkText(record);
        item->setText(CheckColumn, text);
        item->setToolTip(CheckColumn, text);
        item->setForeground(CheckColumn, record.outcome == PostingRecord::Outcome::OnBoard ? Good : Bad);
    }
}

void SendDialog::retry()
{
    const QList<int> rows = m_submission.failedRows();
    if (!m_submission.retryFailed())
        return;
    m_done -= int(rows.size());
    m_progress->setValue(std::max(0, m_done));
    for (int row : rows) {
        if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
            item->setText(ResultColumn, QStringLiteral("Отправляется ещё раз…"));
            item->setForeground(ResultColumn, Neutral);
            item->setText(CheckColumn, QString());
        }
    }
    m_summary->setText(QStringLiteral("Повторная отправка на %1…").arg(boardsCountText(rows.size())));
    m_button->setText(QStringLiteral("Отменить"));
    updateButtons();
}

void SendDialog::updateButtons()
{
    m_retry->setEnabled(!isSending() && !m_submission.failedRows().isEmpty());
    m_openBoard->setEnabled(m_list->topLevelItemCount() > 0);
}

} // namespace nivaro
