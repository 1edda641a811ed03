#include "app/composer/HistoryDialog.h"

#include "composer/WriteFailure.h"
#include "digest/PostedAdCheck.h"
#include "platform/AtomicSave.h"
#include "platform/DateTimeText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace nivaro {

namespace {

enum Column { DateColumn, FirmColumn, AdColumn, BoardColumn, ResultColumn, CheckColumn };

const QColor Good(0, 128, 0);
const QColor Bad(192, 0, 0);
const QColor Neutral(96, 96, 96);

} // namespace

HistoryDialog::HistoryDialog(PostingHistory history, PostedAdCheck* check, QWidget* parent)
    : QDialog(parent)
    , m_history(std::move(history))
    , m_check(check)
    , m_adFilter(new QLineEdit(this))
    , m_boardFilter(new QComboBox(this))
    , m_list(new QTreeWidget(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("История отправки"));
    m_adFilter->setPlaceholderText(QStringLiteral("фирма или слова объявления"));
    m_adFilter->setClearButtonEnabled(true);
    m_adFilter->setAccessibleName(QStringLiteral("Отбор по объявлению"));
    m_boardFilter->setAccessibleName(QStringLiteral("Отбор по доске"));
    m_boardFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* adLabel = new QLabel(QStringLiteral("&Объявление:"), this);
    adLabel->setBuddy(m_adFilter);
    auto* boardLabel = new QLabel(QStringLiteral("&Доска:"), this);
    boardLabel->setBuddy(m_boardFilter);

    m_list->setColumnCount(6);
    m_list->setHeaderLabels({ QStringLiteral("Дата"), QStringLiteral("Фирма"), QStringLiteral("Объявление"),
        QStringLiteral("Доска"), QStringLiteral("Результат"), QStringLiteral("На доске") });
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setAccessibleName(QStringLiteral("Отправки"));
    m_list->header()->setStretchLastSection(false);
    m_list->setMinimumSize(860, 300);
    m_status->setWordWrap(true);

    auto* open = new QPushButton(QStringLiteral("Открыть страницу доски"), this);
    auto* checkButton = new QPushButton(QStringLiteral("Проверить на доске"), this);
    checkButton->setToolTip(QStringLiteral("Посмотреть, есть ли объявление на выбранных досках"));
    checkButton->setEnabled(m_check != nullptr);
    auto* exportButton = new QPushButton(QStringLiteral("Сохранить в CSV…"), this);
    exportButton->setToolTip(QStringLiteral("Сохранить показанные строки в файл для электронной таблицы"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(adLabel);
    filters->addWidget(m_adFilter, 1);
    filters->addWidget(boardLabel);
    filters->addWidget(m_boardFilter);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(open, QDialogButtonBox::ActionRole);
    buttons->addButton(checkButton, QDialogButtonBox::ActionRole);
    buttons->addButton(exportButton, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    connect(m_adFilter, &QLineEdit::textChanged, this, &HistoryDialog::applyFilter);
    connect(m_boardFilter, &QComboBox::currentIndexChanged, this, &HistoryDialog::applyFilter);
    auto openCurrent = [this] {
        if (QTreeWidgetItem* item = m_list->currentItem())
            Q_EMIT openBoard(m_shown.value(m_list->indexOfTopLevelItem(item)).send.boardAddress);
    };
    connect(open, &QPushButton::clicked, this, openCurrent);
    connect(m_list, &QTreeWidget::itemActivated, this, openCurrent);
    connect(checkButton, &QPushButton::clicked, this, &HistoryDialog::checkChosen);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить историю отправки"),
            QDir(folder).filePath(QStringLiteral("История отправки.csv")), QStringLiteral("Таблица CSV (*.csv)"));
        if (!path.isEmpty())
            exportCsv(path);
    });
    if (m_check) {
        connect(m_check, &PostedAdCheck::checked, this, [this] { refresh(); });
        connect(
            m_check, &PostedAdCheck::idle, this, [this] { m_status->setText(QStringLiteral("Проверка закончена.")); });
    }
    refresh();
    // Wide enough for every column where the screen allows it.
    const QSize room = screen()->availableGeometry().size() * 0.9;
    resize(sizeHint().expandedTo(QSize(1140, 520)).boundedTo(room));
}

void HistoryDialog::refresh()
{
    m_rows = historyRows(m_history.read());
    // The boards that occur, by caption, for the filter; the choice stays.
    const QString chosen = m_boardFilter->currentData().toString();
    QMap<QString, QString> boards;
    for (const HistoryRow& row : std::as_const(m_rows))
        boards.insert(row.send.board + u'\n' + row.send.boardAddress.toCaseFolded(), row.send.boardAddress);
    const QSignalBlocker blocker(m_boardFilter);
    m_boardFilter->clear();
    m_boardFilter->addItem(QStringLiteral("все доски"), QString());
    for (auto it = boards.cbegin(); it != boards.cend(); ++it)
        m_boardFilter->addItem(it.key().section(u'\n', 0, 0), it.value());
    m_boardFilter->setCurrentIndex(std::max(0, m_boardFilter->findData(chosen)));
    applyFilter();
}

void HistoryDialog::applyFilter()
{
    m_shown = filterHistory(m_rows, m_adFilter->text(), m_boardFilter->currentData().toString());
    m_list->clear();
    for (const HistoryRow& row : std::as_const(m_shown)) {
        const PostingRecord& r = row.send;
        QString result = r.answer;
        if (row.attempts > 1)
            result += QStringLiteral(" (попыток: %1)").arg(row.attempts);
        const QString check = row.check ? PostingHistory::checkText(*row.check) : QString();
        auto* item = new QTreeWidgetItem(
            m_list, { dateTimeText(r.time.toLocalTime()), r.firm, r.adStart, r.board, result, check });
        item->setToolTip(BoardColumn, r.boardAddress);
        item->setToolTip(ResultColumn, result);
        item->setToolTip(AdColumn, r.adStart);
        item->setForeground(ResultColumn,
            r.reached()                                        ? Good
                : r.outcome == PostingRecord::Outcome::NotSent ? Neutral
                                                               : Bad);
        if (row.check)
            item->setForeground(CheckColumn, row.check->outcome == PostingRecord::Outcome::OnBoard ? Good : Bad);
    }
    for (int c : { DateColumn, FirmColumn, BoardColumn, ResultColumn, CheckColumn })
        m_list->resizeColumnToContents(c);
    m_list->setColumnWidth(ResultColumn, std::min(m_list->columnWidth(ResultColumn), 320));
    m_list->resizeColumnToContents(AdColumn);
    m_list->setColumnWidth(AdColumn, std::min(m_list->columnWidth(AdColumn), 260));
    if (m_rows.isEmpty())
        m_status->setText(QStringLiteral("Объявления ещё не отправлялись. История хранится в файле %1")
                              .arg(QDir::toNativeSeparators(m_history.filePath())));
    else
        m_status->setText(QStringLiteral("Показано: %1 из %2").arg(m_shown.size()).arg(m_rows.size()));
}

int HistoryDialog::shownCount() const
{
    return int(m_shown.size());
}

bool HistoryDialog::exportCsv(const QString& path)
{
    const QByteArray bytes = historyCsv(m_shown);
    if (!PrivateProfile::replaceFile(path, bytes)) {
        m_status->setText(
            QStringLiteral("Файл %1 не записан: %2.").arg(QDir::toNativeSeparators(path), describeWriteFailure(path)));
        return false;
    }
    m_status->setText(
        QStringLiteral("Сохранено строк: %1 в файл %2").arg(m_shown.size()).arg(QDir::toNativeSeparators(path)));
    return true;
}

void HistoryDialog::checkChosen()
{
    if (!m_check)
        return;
    QList<const HistoryRow*> chosen;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        chosen.append(&m_shown[m_list->indexOfTopLevelItem(item)]);
    if (chosen.isEmpty())
        for (const HistoryRow& row : std::as_const(m_shown))
            chosen.append(&row);
    int asked = 0;
    for (const HistoryRow* row : chosen) {
        // Only where the ad went; a board that takes no ads holds none of ours.
        if (row->send.outcome == PostingRecord::Outcome::NotSent)
            continue;
        // The text itself is not in the history, only its first words: they
        // are what the check looks for.
        m_check->check({ row->send.archiveKey, row->send.firm,
                           row->send.adStart.chopped(row->send.adStart.endsWith(QChar(0x2026)) ? 1 : 0) },
            { { row->send.board, row->send.boardAddress, row->send.sending } });
        ++asked;
    }
    m_status->setText(asked ? QStringLiteral("Проверяется досок: %1…").arg(asked)
                            : QStringLiteral("Нечего проверять: выбранные доски объявление не получали."));
}

} // namespace nivaro
