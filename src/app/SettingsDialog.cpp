#include "app/SettingsDialog.h"

#include "composer/AdSender.h"
#include "platform/Settings.h"
#include "platform/UserMessages.h"
#include "platform/WordProcessorHandOff.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace nivaro {

namespace {

// The code pages a board of this region is likely to use; any other name
// can be typed.
const char* const CommonCodePages[] = { "windows-1251", "UTF-8", "KOI8-R", "KOI8-U", "IBM866", "ISO-8859-5" };

} // namespace

SettingsDialog::SettingsDialog(const ProgramOptions& options, UserMessages& messages, QWidget* parent)
    : QDialog(parent)
    , m_start(options)
    , m_messages(messages)
    , m_network(new QNetworkAccessManager(this))
    , m_user(new QLineEdit(options.sites.netGuestbookUser(), this))
    , m_folder(new QLineEdit(options.archiveFolder, this))
    , m_wordProcessor(new QLineEdit(options.wordProcessor, this))
    , m_timeLimit(new QSpinBox(this))
    , m_preview(new QCheckBox(QStringLiteral("Показывать список запросов перед отправкой"), this))
{
    setWindowTitle(QStringLiteral("Параметры программы"));
    auto* tabs = new QTabWidget(this);

    // Sites: one row a kind.
    auto* sitesPage = new QWidget;
    auto* grid = new QGridLayout(sitesPage);
    auto* intro = new QLabel(QStringLiteral("Адреса сайтов вида http://сервер/. Сайты без адреса показывают "
                                            "учебные доски программы."),
        sitesPage);
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 4);
    int row = 1;
    for (SiteKind kind : AllSiteKinds) {
        const int k = int(kind);
        auto* label = new QLabel(siteKindName(kind) + u':', sitesPage);
        // A kind left at its default is answered by the sample boards: the
        // field stays empty and says so, rather than show a loopback port.
        m_address[k] = new QLineEdit(
            options.sites.usesDefaultAddress(kind) ? QString() : options.sites.baseAddress(kind), sitesPage);
        m_address[k]->setAccessibleName(QStringLiteral("Адрес сайта %1").arg(siteKindName(kind)));
        m_address[k]->setPlaceholderText(QStringLiteral("учебные доски программы"));
        m_address[k]->setMinimumWidth(m_address[k]->fontMetrics().horizontalAdvance(u'x') * 32);
        label->setBuddy(m_address[k]);
        auto* check = new QPushButton(QStringLiteral("Проверить"), sitesPage);
        check->setAccessibleName(QStringLiteral("Проверить сайт %1").arg(siteKindName(kind)));
        m_probe[k] = new QLabel(sitesPage);
        m_probe[k]->setWordWrap(true);
        m_probe[k]->setMinimumWidth(check->sizeHint().width() * 2);
        connect(check, &QPushButton::clicked, this, [this, kind] { probe(kind); });
        grid->addWidget(label, row, 0);
        grid->addWidget(m_address[k], row, 1);
        grid->addWidget(check, row, 2);
        grid->addWidget(m_probe[k], row, 3);
        ++row;
    }
    auto* userLabel = new QLabel(QStringLiteral("Пользователь NetGuestbook:"), sitesPage);
    userLabel->setBuddy(m_user);
    grid->addWidget(userLabel, row, 0);
    grid->addWidget(m_user, row, 1);
    grid->setColumnStretch(3, 1);
    // Room to spare goes below the rows, not between them.
    grid->setRowStretch(row + 1, 1);
    auto* sitesScroll = new QScrollArea;
    sitesScroll->setWidget(sitesPage);
    sitesScroll->setWidgetResizable(true);
    tabs->addTab(sitesScroll, QStringLiteral("Сайты"));

    // Code pages.
    auto* pagesPage = new QWidget;
    auto* pagesForm = new QFormLayout(pagesPage);
    for (SiteKind kind : AllSiteKinds) {
        const int k = int(kind);
        m_codePage[k] = new QComboBox(pagesPage);
        m_codePage[k]->setEditable(true);
        for (const char* name : CommonCodePages)
            m_codePage[k]->addItem(QString::fromLatin1(name));
        m_codePage[k]->setCurrentText(options.codePages[k]);
        m_codePage[k]->setAccessibleName(QStringLiteral("Кодировка сайта %1").arg(siteKindName(kind)));
        pagesForm->addRow(siteKindName(kind) + u':', m_codePage[k]);
    }
    tabs->addTab(pagesPage, QStringLiteral("Кодировки"));

    // The rest.
    auto* general = new QWidget;
    auto* form = new QFormLayout(general);
    auto* folderRow = new QHBoxLayout;
    m_folder->setPlaceholderText(QStringLiteral("по умолчанию"));
    m_folder->setAccessibleName(QStringLiteral("Папка архива"));
    auto* choose = new QPushButton(QStringLiteral("Выбрать…"), general);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString folder
            = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка архива объявлений"), m_folder->text());
        if (!folder.isEmpty())
            m_folder->setText(QDir::toNativeSeparators(folder));
    });
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);
    form->addRow(QStringLiteral("Папка архива:"), folderRow);
    m_wordProcessor->setPlaceholderText(WordProcessorHandOff::defaultCommandLine());
    m_wordProcessor->setAccessibleName(QStringLiteral("Команда текстового редактора"));
    form->addRow(QStringLiteral("Текстовый редактор:"), m_wordProcessor);
    m_timeLimit->setRange(1, ProgramOptions::MaxTimeLimitMs);
    m_timeLimit->setSingleStep(500);
    m_timeLimit->setSuffix(QStringLiteral(" мс"));
    m_timeLimit->setValue(options.timeLimitMs);
    m_timeLimit->setAccessibleName(QStringLiteral("Предел времени обработки страницы"));
    form->addRow(QStringLiteral("Предел обработки страницы:"), m_timeLimit);
    m_preview->setChecked(options.sendPreview);
    form->addRow(QString(), m_preview);
    tabs->addTab(general, QStringLiteral("Общие"));

    auto* note
        = new QLabel(QStringLiteral("Новые адреса сайтов и папка архива действуют после перезапуска программы."), this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(note);
    layout->addWidget(buttons);
    resize(sizeHint().expandedTo(QSize(880, 600)));
}

ProgramOptions SettingsDialog::options() const
{
    ProgramOptions o = m_start;
    for (SiteKind kind : AllSiteKinds) {
        const int k = int(kind);
        const QString typed = m_address[k]->text().trimmed();
        // An address that is not of the form stays as it was; save() refuses it.
        (void)o.sites.setBaseAddress(kind, typed.isEmpty() ? SiteTable::defaults().baseAddress(kind) : typed);
        o.codePages[k] = m_codePage[k]->currentText().trimmed();
    }
    (void)o.sites.setNetGuestbookUser(m_user->text().trimmed());
    o.archiveFolder = m_folder->text().trimmed();
    o.wordProcessor = m_wordProcessor->text().trimmed();
    o.timeLimitMs = m_timeLimit->value();
    o.sendPreview = m_preview->isChecked();
    return o;
}

bool SettingsDialog::save()
{
    QStringList problems;
    for (SiteKind kind : AllSiteKinds) {
        const QString typed = m_address[int(kind)]->text().trimmed();
        if (!typed.isEmpty() && !SiteTable::isValidBaseAddress(typed))
            problems.append(QStringLiteral("Адрес сайта %1 «%2» не подходит: нужен вид http://сервер/.")
                                .arg(siteKindName(kind), shownSettingValue(typed)));
    }
    if (!SiteTable::isValidUserHandle(m_user->text().trimmed()))
        problems.append(QStringLiteral("Пользователь NetGuestbook: допустимы латинские буквы, цифры, «-», «_» и «.»."));
    const ProgramOptions o = options();
    problems += o.check();
    if (!problems.isEmpty()) {
        m_messages.warning(QStringLiteral("Параметры не сохранены:\n") + problems.join(u'\n'));
        return false;
    }
    auto settings = programSettings();
    if (!o.write(*settings)) {
        m_messages.warning(QStringLiteral("Параметры не сохранены: файл %1 нельзя записать.")
                               .arg(QDir::toNativeSeparators(settings->fileName())));
        return false;
    }
    return true;
}

void SettingsDialog::probe(SiteKind kind)
{
    const int k = int(kind);
    const QString typed = m_address[k]->text().trimmed();
    if (typed.isEmpty()) {
        m_probe[k]->setText(QStringLiteral("Адрес не задан: отвечают учебные доски программы"));
        Q_EMIT probed(kind);
        return;
    }
    if (!SiteTable::isValidBaseAddress(typed)) {
        m_probe[k]->setText(QStringLiteral("Адрес должен иметь вид http://сервер/"));
        Q_EMIT probed(kind);
        return;
    }
    m_probe[k]->setText(QStringLiteral("Проверяется…"));
    probeAddress(*m_network, QUrl(typed), this, [this, kind, k](bool answered, const QString& text) {
        m_probe[k]->setText(text);
        m_probe[k]->setToolTip(text);
        QPalette palette = m_probe[k]->palette();
        palette.setColor(QPalette::WindowText, answered ? QColor(0, 128, 0) : QColor(192, 0, 0));
        m_probe[k]->setPalette(palette);
        Q_EMIT probed(kind);
    });
}

} // namespace nivaro
