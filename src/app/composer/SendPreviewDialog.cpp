/*
 * Lays the planned requests out for approval and reports the user's decision. The constructor
 * copies each row's texts into a list item, and the details pane, the accessors and the clipboard
 * all read them back from there, so what is copied is what the list holds. DialogSendConfirmation
 * runs the window modally and turns the button pressed and the state of the box into one answer.
 */
#include "app/composer/SendPreviewDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace nivaro {

SendPreviewDialog::SendPreviewDialog(const QList<SendPreviewRow>& rows, QWidget* parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
    , m_details(new QPlainTextEdit(this))
    , m_showNextTime(new QCheckBox(QStringLiteral("Показывать этот список перед отправкой"), this))
{
    setWindowTitle(QStringLiteral("Что будет отправлено"));
    auto* intro = new QLabel(QStringLiteral("Объявление уйдёт на %1 такими запросами:")
                                 .arg(boardsCountText(rows.size())),
                             this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({ QStringLiteral("Доска"), QStringLiteral("Запрос"),
                              QStringLiteral("Адрес в сети") });
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(false);
    // A request is longer than its column: the middle gives way, so the
    // board's address and the last values stay in sight.
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Both text columns stretch, so they share equally the width left over by the board column.
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_list->setMinimumSize(760, 220);
    // Single cells are selected rather than rows, because copying works on one column of the
    // current row.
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
    // Must be connected before the first row is made current further down, or the details would
    // stay empty until the user moved to another row.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Both texts go into a single arg() call, which never searches inserted text for
        // placeholders. With chained calls a request containing %1F would have its %1 replaced by
        // the address, and the real %2 would be left standing.
        m_details->setPlainText(item ? QStringLiteral("Запрос:\n%1\n\nАдрес в сети:\n%2")
                                           .arg(item->text(1), item->text(2))
                                     : QString());
    });
    // Copying takes the whole text of the chosen cell, never its elided picture.
    auto* copy = new QAction(QStringLiteral("Копировать"), m_list);
    copy->setShortcut(QKeySequence::Copy);
    // Limits Ctrl+C to when the list itself has the focus, so the details pane keeps its own
    // copying of selected text.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &SendPreviewDialog::copyCurrent);
    // The list's context menu is made of its actions, so this one call provides both the menu
    // entry and the shortcut.
    m_list->addAction(copy);
    // Column 1 is made current, so copying without choosing a cell first takes the request, not
    // the board's name. An empty list has no current item and leaves the details blank.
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
    layout->addWidget(m_showNextTime);
    layout->addWidget(buttons);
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

SendConfirmation::Answer DialogSendConfirmation::confirm(const QList<SendPreviewRow>& rows)
{
    // The guarded pointer turns null if the parent widget has been destroyed, and the dialog then
    // opens without a parent.
    SendPreviewDialog dialog(rows, m_parent);
    const bool send = dialog.exec() == QDialog::Accepted;
    // The box is read whichever way the dialog was closed: unticking it and then cancelling gives
    // false for both values.
    return { send, dialog.showNextTime() };
}

} // namespace nivaro
