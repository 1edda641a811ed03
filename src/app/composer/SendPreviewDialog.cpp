#include "app/composer/SendPreviewDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace nivaro {

SendPreviewDialog::SendPreviewDialog(
    const QList<SendPreviewRow>& rows, const QList<PassedOverBoard>& passedOver, QWidget* parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
    , m_details(new QPlainTextEdit(this))
    , m_showNextTime(new QCheckBox(QStringLiteral("Показывать этот список перед отправкой"), this))
{
    setWindowTitle(QStringLiteral("Что будет отправлено"));
    auto* intro = new QLabel(
        QStringLiteral("Объявление уйдёт на %1 такими запросами:").arg(boardsCountText(rows.size())), this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({ QStringLiteral("Доска"), QStringLiteral("Запрос"), QStringLiteral("Адрес в сети") });
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(false);
    // A request is longer than its column: the middle gives way, so the
    // board's address and the last values stay in sight.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_list->setMinimumSize(760, 220);
    m_list->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const SendPreviewRow& row : rows) {
        // The encoded address is ASCII by construction.
        const QString wire = QString::fromLatin1(row.wire);
        auto* item = new QTreeWidgetItem(m_list, { row.board, row.request, wire });
        item->setToolTip(1, row.request);
        item->setToolTip(2, wire);
    }
    m_showNextTime->setChecked(true);

    // The chosen row whole, wrapped, to read and to select from.
    m_details->setReadOnly(true);
    m_details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_details->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_details->setMinimumHeight(m_details->fontMetrics().lineSpacing() * 8);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        m_details->setPlainText(
            item ? QStringLiteral("Запрос:\n%1\n\nАдрес в сети:\n%2").arg(item->text(1), item->text(2)) : QString());
    });
    // Copying takes the whole text of the chosen cell, never its elided picture.
    auto* copy = new QAction(QStringLiteral("Копировать"), m_list);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &SendPreviewDialog::copyCurrent);
    m_list->addAction(copy);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0), 1);

    auto* buttons = new QDialogButtonBox(this);
    m_send = buttons->addButton(QStringLiteral("Отправить все"), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    m_send->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_details, 1);
    if (!passedOver.isEmpty()) {
        // Every ticked board is accounted for: those that get nothing too.
        auto* outro
            = new QLabel(QStringLiteral("Не получат объявление (%1):").arg(boardsCountText(passedOver.size())), this);
        m_passedOver = passedOverTree(passedOver, this);
        m_passedOver->setObjectName(QStringLiteral("passedOver"));
        m_openBoard = new QPushButton(QStringLiteral("Открыть страницу доски"), this);
        m_openBoard->setToolTip(
            QStringLiteral("Открыть выбранную доску в окне программы, чтобы разместить объявление вручную"));
        connect(m_openBoard, &QPushButton::clicked, this, [this] {
            if (const QTreeWidgetItem* item = m_passedOver->currentItem())
                Q_EMIT openBoard(item->data(0, Qt::UserRole).toString());
        });
        layout->addWidget(outro);
        layout->addWidget(m_passedOver);
        layout->addWidget(m_openBoard, 0, Qt::AlignLeft);
    }
    layout->addWidget(m_showNextTime);
    layout->addWidget(buttons);
}

QTreeWidget* passedOverTree(const QList<PassedOverBoard>& passedOver, QWidget* parent)
{
    auto* tree = new QTreeWidget(parent);
    tree->setColumnCount(2);
    tree->setHeaderLabels({ QStringLiteral("Доска"), QStringLiteral("Почему") });
    tree->setRootIsDecorated(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(true);
    for (const PassedOverBoard& board : passedOver) {
        auto* item = new QTreeWidgetItem(tree, { board.caption, board.reason });
        item->setData(0, Qt::UserRole, board.viewAddress);
        item->setToolTip(0, board.viewAddress);
        item->setToolTip(1, board.reason);
    }
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    // As many rows as there are, up to six, before it scrolls.
    const int rowsShown = std::min<int>(6, int(passedOver.size()));
    const int rowHeight = std::max(tree->sizeHintForRow(0), tree->fontMetrics().height() + 6);
    tree->setMaximumHeight(tree->header()->sizeHint().height() + 2 * tree->frameWidth() + 4 + rowsShown * rowHeight);
    return tree;
}

int SendPreviewDialog::rowCount() const
{
    return m_list->topLevelItemCount();
}

QString SendPreviewDialog::boardText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(0) : QString();
}

QString SendPreviewDialog::requestText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(1) : QString();
}

QString SendPreviewDialog::wireText(int row) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item ? item->text(2) : QString();
}

QString SendPreviewDialog::copyCurrent() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    // Returns before touching the clipboard, so its earlier content survives when nothing is
    // chosen.
    if (!item)
        return {};
    // A current column of -1 means none and falls back to column 0, the board.
    const int column = std::max(0, m_list->currentColumn());
    const QString text = item->text(column);
    QGuiApplication::clipboard()->setText(text);
    return text;
}

bool SendPreviewDialog::showNextTime() const
{
    return m_showNextTime->isChecked();
}

SendConfirmation::Answer DialogSendConfirmation::confirm(
    const QList<SendPreviewRow>& rows, const QList<PassedOverBoard>& passedOver)
{
    SendPreviewDialog dialog(rows, passedOver, m_parent);
    if (m_openBoard)
        QObject::connect(
            &dialog, &SendPreviewDialog::openBoard, &dialog, [this](const QString& address) { m_openBoard(address); });
    const bool send = dialog.exec() == QDialog::Accepted;
    return { send, dialog.showNextTime() };
}

} // namespace nivaro
