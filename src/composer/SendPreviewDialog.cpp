/*
 * Shows the request rows in a dialog and turns the user's reaction into an answer. The constructor
 * fills a three-column tree once, and the row accessors read their text back from that tree.
 * DialogSendConfirmation::confirm runs the dialog and returns the decision together with the check
 * box state.
 */
#include "composer/SendPreviewDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nivaro {

SendPreviewDialog::SendPreviewDialog(const QList<SendPreviewRow>& rows, QWidget* parent)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
    , m_showNextTime(new QCheckBox(QStringLiteral("Показывать этот список перед отправкой"), this))
{
    setWindowTitle(QStringLiteral("Что будет отправлено"));
    auto* intro = new QLabel(QStringLiteral("Объявление уйдёт на %1 досок такими запросами:")
                                 .arg(rows.size()),
                             this);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({ QStringLiteral("Доска"), QStringLiteral("Запрос"),
                              QStringLiteral("Адрес в сети") });
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->setMinimumSize(760, 220);
    for (const SendPreviewRow& row : rows) {
        // The encoded address is ASCII by construction.
        const QString wire = QString::fromLatin1(row.wire);
        // Passing the tree as parent appends the item as a top-level row and gives the tree its
        // ownership. The row's key is not kept, so position alone identifies a row afterwards.
        auto* item = new QTreeWidgetItem(m_list, { row.board, row.request, wire });
        // With wrapping off, a long address can be cut off at the column's edge; the tooltips show
        // it whole.
        item->setToolTip(1, row.request);
        item->setToolTip(2, wire);
    }
    m_showNextTime->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    m_send = buttons->addButton(QStringLiteral("Отправить все"), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    m_send->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_list);
    layout->addWidget(m_showNextTime);
    layout->addWidget(buttons);
}

int SendPreviewDialog::rowCount() const
{
    return m_list->topLevelItemCount();
}

QString SendPreviewDialog::boardText(int row) const
{
    // An index outside the list gives a null item and so an empty string, here and in the two
    // accessors below.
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

bool SendPreviewDialog::showNextTime() const
{
    return m_showNextTime->isChecked();
}

SendConfirmation::Answer DialogSendConfirmation::confirm(const QList<SendPreviewRow>& rows)
{
    SendPreviewDialog dialog(rows, m_parent);
    // Blocks until the dialog closes; Escape or closing the window counts as a cancel.
    const bool send = dialog.exec() == QDialog::Accepted;
    // The check box is read while the dialog still exists, and its state is returned after a
    // cancel too.
    return { send, dialog.showNextTime() };
}

} // namespace nivaro
