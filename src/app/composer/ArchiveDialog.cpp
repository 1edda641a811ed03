#include "app/composer/ArchiveDialog.h"

#include "composer/AdArchive.h"
#include "composer/PostingHistory.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nivaro {

ArchiveDialog::ArchiveDialog(const AdArchive& archive, QWidget* parent)
    : QDialog(parent)
    , m_archive(archive)
    , m_search(new QLineEdit(this))
    , m_list(new QTreeWidget(this))
    , m_count(new QLabel(this))
    , m_load(new QPushButton(QStringLiteral("Загрузить"), this))
    , m_delete(new QPushButton(QStringLiteral("Удалить…"), this))
{
    setWindowTitle(QStringLiteral("Архив объявлений"));
    m_search->setPlaceholderText(QStringLiteral("Поиск: дата, раздел, фирма или слова объявления"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Поиск в архиве"));
    auto* searchLabel = new QLabel(QStringLiteral("&Найти:"), this);
    searchLabel->setBuddy(m_search);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels(
        { QStringLiteral("Дата"), QStringLiteral("Раздел"), QStringLiteral("Фирма"), QStringLiteral("Объявление") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAccessibleName(QStringLiteral("Объявления архива"));
    m_list->header()->setStretchLastSection(true);
    m_list->setMinimumSize(680, 260);
    m_load->setDefault(true);
    m_load->setToolTip(QStringLiteral("Перенести выбранное объявление в форму ввода"));
    m_delete->setToolTip(QStringLiteral("Удалить выбранное объявление из архива"));

    auto* top = new QHBoxLayout;
    top->addWidget(searchLabel);
    top->addWidget(m_search, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_load, QDialogButtonBox::ActionRole);
    buttons->addButton(m_delete, QDialogButtonBox::DestructiveRole);
    buttons->addButton(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_count);
    layout->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &ArchiveDialog::applyFilter);
    connect(m_load, &QPushButton::clicked, this, [this] {
        if (const QString key = currentKey(); !key.isEmpty())
            Q_EMIT loadRequested(key);
    });
    connect(m_list, &QTreeWidget::itemActivated, this, [this] {
        if (const QString key = currentKey(); !key.isEmpty())
            Q_EMIT loadRequested(key);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (const QString key = currentKey(); !key.isEmpty())
            Q_EMIT deleteRequested(key);
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] {
        m_load->setEnabled(!currentKey().isEmpty());
        m_delete->setEnabled(!currentKey().isEmpty());
    });
    refresh();
    m_search->setFocus();
}

void ArchiveDialog::refresh()
{
    const QString chosen = currentKey();
    m_list->clear();
    const QList<cObjav>& records = m_archive.records();
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        const cObjav& r = records[i];
        auto* item = new QTreeWidgetItem(
            m_list, { r.Data(), r.Section(), r.SenderName(), PostingHistory::firstWords(r.Message(), 80) });
        item->setData(0, Qt::UserRole, r.Data());
        item->setToolTip(3, r.Message());
        if (r.Data() == chosen)
            m_list->setCurrentItem(item);
    }
    for (int c = 0; c < 3; ++c)
        m_list->resizeColumnToContents(c);
    applyFilter();
}

void ArchiveDialog::applyFilter()
{
    const QString typed = m_search->text();
    int shown = 0;
    QTreeWidgetItem* firstShown = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const cObjav* record = m_archive.find(item->data(0, Qt::UserRole).toString());
        const bool match = record && AdArchive::matches(*record, typed);
        item->setHidden(!match);
        if (match) {
            ++shown;
            if (!firstShown)
                firstShown = item;
        }
    }
    if (!m_list->currentItem() || m_list->currentItem()->isHidden())
        m_list->setCurrentItem(firstShown);
    m_count->setText(typed.trimmed().isEmpty()
            ? QStringLiteral("Объявлений в архиве: %1").arg(m_list->topLevelItemCount())
            : QStringLiteral("Найдено: %1 из %2").arg(shown).arg(m_list->topLevelItemCount()));
    m_load->setEnabled(!currentKey().isEmpty());
    m_delete->setEnabled(!currentKey().isEmpty());
}

QString ArchiveDialog::currentKey() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    return item && !item->isHidden() ? item->data(0, Qt::UserRole).toString() : QString();
}

int ArchiveDialog::shownCount() const
{
    int shown = 0;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        shown += m_list->topLevelItem(i)->isHidden() ? 0 : 1;
    return shown;
}

} // namespace nivaro
