#include "app/f_Show.h"

#include "app/BrowserShortcutFilter.h"
#include "app/DigestCommands.h"
#include "app/ElidedLabel.h"
#include "app/ExternalLinks.h"
#include "app/FindBar.h"
#include "app/MessageBoxMessages.h"
#include "app/PageCommands.h"
#include "app/PageContextMenu.h"
#include "app/PagePreviewView.h"
#include "app/PageRoad.h"
#include "app/PrintHandler.h"
#include "app/SettingsDialog.h"
#include "app/WebEngineBrowser.h"
#include "app/WindowPage.h"
#include "app/about/frmAbout.h"
#include "app/composer/InputForm.h"
#include "composer/AdArchive.h"
#include "digest/SeenAds.h"
#include "integration/PageVersions.h"
#include "loading/PageLoader.h"
#include "loading/ShownPageIntegration.h"
#include "platform/Settings.h"
#include "platform/WordProcessorHandOff.h"
#include "view/LoadFailure.h"
#include "view/MainLayout.h"
#include "view/PageKindStatus.h"
#include "view/PageZoom.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <algorithm>
#include <utility>

namespace nivaro {

namespace {

// Design geometry, in twips.
constexpr QSize ClientSize(9885, 6900);
constexpr int ToolbarHeight = 420;
constexpr int StatusHeight = 330;
constexpr QRect ProgressRect(45, 45, 645, 195);
constexpr int ToolTop = 45;
constexpr int ToolSize = 330;
constexpr QRect SectionFrameRect(45, 45, 2130, 3525);
constexpr int SectionMargin = 90;
constexpr QRect BoardFrameRect(2610, 450, 4740, 4380);
constexpr QRect CaptionRect(2610, 90, 3615, 330);

const QColor Teal(0, 128, 128);
const QColor BoardGrey(224, 224, 224);

// Fonts the window is designed in, and what stands in for them where they
// are missing: close faces with Cyrillic glyphs.
void substituteFonts()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

enum class Weight { Regular, Bold };

QFont designFont(const char* family, double points, Weight weight)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setBold(weight == Weight::Bold);
    return font;
}

QString rgb(const QColor& c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Tab goes along the toolbar from left to right, wherever the layout put the
// added tools, then to `rest` (the section buttons, the digest command and the
// boards); the browser and the composer follow.
void chainTabOrder(QWidget* toolbar, const QList<QWidget*>& rest)
{
    QList<QWidget*> chain;
    for (QToolButton* tool : toolbar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        chain.append(tool);
    std::stable_sort(chain.begin(), chain.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    chain.append(rest);
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

} // namespace

// Every part of the window keeps one reference to the window's messages; this
// one passes them on to message boxes, or to whatever a test gave instead.
class f_Show::MessageRelay final : public UserMessages
{
public:
    explicit MessageRelay(QWidget* window)
        : m_boxes(window)
    { }
    void setTarget(UserMessages* target) { m_target = target; }
    void warning(const QString& text) override { target().warning(text); }
    void information(const QString& text) override { target().information(text); }
    void plain(const QString& text) override { target().plain(text); }
    bool question(const QString& text) override { return target().question(text); }

private:
    UserMessages& target() { return m_target ? *m_target : m_boxes; }
    MessageBoxMessages m_boxes;
    UserMessages* m_target = nullptr;
};

f_Show::f_Show(SiteTable sites, QWidget* parent)
    : QWidget(parent)
    , m_boards(std::move(sites))
    , m_messages(std::make_unique<MessageRelay>(this))
{
    substituteFonts();
    setWindowTitle(QStringLiteral("Нивара"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/nivaro.svg")));

    buildToolbar();
    buildStatusBar();
    buildBrowserArea();
    buildOptionsPanel();

    m_road = new PageRoad({ *this, *Web, *txtSplash }, *this, m_boards, this);
    connectPageRoad();
    // A link to no web page goes to the desktop, or the status bar says why not.
    m_links = new ExternalLinks(Web->page(), this);
    connect(m_links, &ExternalLinks::notice, this, [this](const QString& text) { showStatus(text); });
    auto* menu = new PageContextMenu(*Web);
    menu->setBack([this] { cmdBack_Click(); });
    menu->setStop([this] { cmdStop_Click(); });
    m_digest = new DigestCommands(*m_road, m_boards,
        { *this, *Web, *fr_Section, *txtSplash, *cmdStop, *chkOptions, optBoard },
        SeenAds::pathBeside(AdArchive::defaultFilePath()), this);
    connect(m_digest, &DigestCommands::notice, this, [this](const QString& text) { showStatus(text); });
    // The ads' bar takes a strip under the page while it is shown.
    connect(m_digest, &DigestCommands::barShownChanged, this, &f_Show::layoutPass);

    TMR = new QTimer(this);
    TMR->setObjectName(QStringLiteral("TMR"));
    TMR->setInterval(100);
    connect(TMR, &QTimer::timeout, &m_road->loader(), &PageLoader::RecheckPage);

    // Stacking, from the bottom: browser, splash box, options panel, composer.
    Web->lower();
    txtSplash->raise();
    picOptions->raise();
    InputForm1->raise();

    // The find bar stands above the page, under the overlays; opened or
    // closed, it takes its strip or gives it back to the page.
    buildPageCommands();
    m_pageCommands->findBar()->stackUnder(txtSplash);
    connect(m_pageCommands->findBar(), &FindBar::shownChanged, this, &f_Show::layoutPass);

    resize(defaultSize());
    startUp();
}

f_Show::~f_Show()
{
    // Termination: release the shortcut filter, then the page window, so
    // that no more page events arrive.
    if (m_shortcuts) {
        m_shortcuts->detach();
        delete m_shortcuts;
        m_shortcuts = nullptr;
    }
    m_road->detach();
    // The page goes before its view: a renderer still laying out a big body
    // asks the page for a view to draw in, and a view half taken down is
    // none (the engine crashed so at the window's end).
    delete m_windowPage;
    m_windowPage = nullptr;
    if (m_hourglass)
        QGuiApplication::restoreOverrideCursor();
    if (m_printBusy)
        QGuiApplication::restoreOverrideCursor();
}

int f_Show::px(int twips) const
{
    return twipsToPixels(twips, logicalDpiY());
}

void f_Show::buildPageCommands()
{
    m_launcher = std::make_unique<DetachedProgramLauncher>();
    m_wordProcessor
        = std::make_unique<WordProcessorHandOff>(WordProcessorHandOff::commandFromSettings(), *m_launcher, *m_messages);
    m_pageCommands = new PageCommands(
        Web, picToolbar, [this] { return chkOptions->isChecked(); }, *m_wordProcessor, this);
    showWordProcessorTip();
    // Control+F in the browser and the find button both open the find bar.
    connect(this, &f_Show::findRequested, m_pageCommands, &PageCommands::cmdFind);

    m_qtPrintDialogs = std::make_unique<QtPrintDialogs>();
    auto* printTarget = new WebViewPrintTarget(Web, this);
    m_printHandler = new PrintHandler(*printTarget, *m_qtPrintDialogs, *m_messages, this, this);
    connect(m_printHandler, &PrintHandler::printingChanged, this, &f_Show::showPrinting);

    m_systemInfoRegistry = std::make_unique<PathSystemInfoRegistry>();
    m_systemInfo = std::make_unique<SystemInfoLookup>(*m_systemInfoRegistry, *m_launcher, *m_messages);
    m_systemInfo->setSummary([this] {
        SystemFacts facts = SystemFacts::ofThisSystem();
        const ProgramInfo program = ProgramInfo::current();
        facts.program = program.title + u' ' + program.versionNumber();
        facts.engineVersion
            = QStringLiteral("Qt WebEngine %1 (Chromium %2)")
                  .arg(QString::fromLatin1(qWebEngineVersion()), QString::fromLatin1(qWebEngineChromiumVersion()));
        if (const QScreen* shown = screen()) {
            const QSize size = shown->size() * shown->devicePixelRatio();
            facts.screen = QStringLiteral("%1 × %2, %3 точек на дюйм, масштаб %4 %")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(qRound(shown->logicalDotsPerInch()))
                               .arg(qRound(shown->devicePixelRatio() * 100));
        }
        return facts;
    });
}

void f_Show::setUserMessages(UserMessages* messages)
{
    m_messages->setTarget(messages);
}

void f_Show::setPageDialogBoxes(PageDialogBoxes* boxes)
{
    m_windowPage->setDialogBoxes(boxes ? boxes : m_qtPageDialogBoxes.get());
}

void f_Show::setPrintDialogs(PrintDialogs* dialogs)
{
    m_printHandler->setDialogs(dialogs ? *dialogs : *m_qtPrintDialogs);
}

// How the window shows what the page road does.
void f_Show::connectPageRoad()
{
    // Each board's page opens at the zoom last chosen for it.
    connect(Web, &QWebEngineView::urlChanged, this, &f_Show::applyRememberedZoom);
    connect(Web, &QWebEngineView::loadFinished, this, &f_Show::applyRememberedZoom);
    // The status bar names the kind of board the shown page belongs to; a
    // notice about the page before goes with it.
    connect(Web, &QWebEngineView::urlChanged, this, &f_Show::showPageStatus);
    connect(&m_road->browser(), &WebEngineBrowser::errorPageShown, this, &f_Show::showPageStatus);
    connect(&m_road->loader(), &PageLoader::loadingChanged, this, [this](bool loading) {
        if (loading)
            showPageStatus();
    });
    connect(&m_road->versions(), &PageVersions::changed, this, &f_Show::showPageVersions);
    connect(&m_road->versions(), &PageVersions::notice, this, [this](const QString& text) {
        if (text.isEmpty())
            showPageStatus();
        else
            showStatus(text, text + QLatin1Char('\n') + pageKindStatus(m_boards.sites(), Web->url().toString()));
    });
    ShownPageIntegration& integration = m_road->integration();
    // A notice set by the rewrite goes once the load has ended, as it does
    // when the hand-off is answered (the rewrite now ends later).
    connect(&integration, &ShownPageIntegration::finished, this, [this] {
        if (!m_road->loader().Loading())
            txtSplash->hide();
    });
    // The status bar's notice for a page left as loaded, the newest of its
    // notices; the next load replaces it.
    connect(&integration, &ShownPageIntegration::notice, this, [this](const QString& text) { showStatus(text); });
}

void f_Show::buildToolbar()
{
    picToolbar = new QWidget(this);
    picToolbar->setObjectName(QStringLiteral("picToolbar"));
    picToolbar->setAutoFillBackground(true);
    picToolbar->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = picToolbar->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    picToolbar->setPalette(palette);

    struct Tool
    {
        QToolButton* f_Show::*member;
        const char* name;
        int left;
        bool checkable;
        const char16_t* tip;
    };
    static const Tool tools[] = {
        { &f_Show::chkOptions, "chkOptions", 45, true, u"Настройки" },
        { &f_Show::cmdOpen, "cmdOpen", 375, false, u"Открыть объявления" },
        { &f_Show::cmdBack, "cmdBack", 705, false, u"Назад" },
        { &f_Show::cmdStop, "cmdStop", 1035, false, u"Остановить загрузку" },
        { &f_Show::cmdFind, "cmdFind", 1485, false, u"Искать на странице" },
        { &f_Show::cmdSelectAll, "cmdSelectAll", 1815, false, u"Выделить все" },
        { &f_Show::cmdCopy, "cmdCopy", 2145, false, u"Копировать выделенное в буфер" },
        { &f_Show::cmdWord, "cmdWord", 2610, false, u"Открыть в Word" },
        { &f_Show::chkSubmit, "chkSubmit", 3510, true, u"Отправить новое объявление" },
        { &f_Show::cmdPrint, "cmdPrint", 4140, false, u"Печатать" },
        { &f_Show::cmdPage, "cmdPage", 4470, false, u"Настройки страницы" },
        { &f_Show::cmdHelp, "cmdHelp", 5070, false, u"Помощь" },
        { &f_Show::cmdQuit, "cmdQuit", 5400, false, u"Выход" },
        // Placed by the layout pass, beside the print commands.
        { &f_Show::cmdPreview, "cmdPreview", -1, false, u"Предварительный просмотр" },
        // Placed by the layout pass, beside the page navigation.
        { &f_Show::chkOriginal, "chkOriginal", -1, true, u"Показать исходную страницу" },
        // Placed by the layout pass, beside the help.
        { &f_Show::cmdSettings, "cmdSettings", -1, false, u"Параметры программы" },
    };
    const int size = px(ToolSize);
    for (const Tool& t : tools) {
        auto* button = new QToolButton(picToolbar);
        const QString name = QString::fromLatin1(t.name);
        button->setObjectName(name);
        button->setGeometry(t.left < 0 ? 0 : px(t.left), px(ToolTop), size, size);
        button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(name)));
        button->setIconSize(QSize(size - 8, size - 8));
        button->setToolTip(QString::fromUtf16(t.tip));
        // A picture button says what it does to a screen reader as its tip
        // does to the eye.
        button->setAccessibleName(button->toolTip());
        button->setCheckable(t.checkable);
        // Reached by Tab; a click leaves the focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        this->*t.member = button;
    }
    chkOptions->setChecked(true);
    // Offered once the shown page has been rewritten.
    chkOriginal->setEnabled(false);
    // Lit up when the rewrite kept nothing of the page.
    chkOriginal->setStyleSheet(
        QStringLiteral("QToolButton#chkOriginal[keptNothing=\"true\"] { background-color: rgb(255,224,96);"
                       " border: 1px solid rgb(176,128,0); border-radius: 2px; }"
                       "QToolButton#chkOriginal[keptNothing=\"true\"]:checked { background-color: rgb(224,176,48); }"));

    // A check box runs its click handling also when its tick is changed from code.
    connect(chkOptions, &QToolButton::toggled, this, &f_Show::chkOptions_Click);
    connect(chkSubmit, &QToolButton::toggled, this, &f_Show::chkSubmit_Click);
    connect(cmdOpen, &QToolButton::clicked, this, &f_Show::cmdOpen_Click);
    connect(cmdBack, &QToolButton::clicked, this, &f_Show::cmdBack_Click);
    connect(cmdStop, &QToolButton::clicked, this, &f_Show::cmdStop_Click);
    connect(cmdFind, &QToolButton::clicked, this, &f_Show::cmdFind_Click);
    connect(cmdSelectAll, &QToolButton::clicked, this, &f_Show::cmdSelectAll_Click);
    connect(cmdCopy, &QToolButton::clicked, this, &f_Show::cmdCopy_Click);
    connect(cmdWord, &QToolButton::clicked, this, &f_Show::cmdWord_Click);
    connect(cmdPrint, &QToolButton::clicked, this, &f_Show::cmdPrint_Click);
    connect(cmdPage, &QToolButton::clicked, this, &f_Show::cmdPage_Click);
    connect(cmdHelp, &QToolButton::clicked, this, &f_Show::cmdHelp_Click);
    connect(cmdQuit, &QToolButton::clicked, this, &f_Show::cmdQuit_Click);
    connect(cmdPreview, &QToolButton::clicked, this, &f_Show::cmdPreview_Click);
    connect(chkOriginal, &QToolButton::toggled, this, &f_Show::chkOriginal_Click);
    connect(cmdSettings, &QToolButton::clicked, this, &f_Show::cmdSettings_Click);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, cmdStop, &QToolButton::click);

    // Zoom, wherever the focus is in the window.
    struct ZoomKey
    {
        QKeyCombination key;
        void (f_Show::*command)();
    };
    const ZoomKey zoomKeys[] = {
        { Qt::CTRL | Qt::Key_Plus, &f_Show::zoomIn },
        { Qt::CTRL | Qt::Key_Equal, &f_Show::zoomIn },
        { Qt::CTRL | Qt::Key_Minus, &f_Show::zoomOut },
        { Qt::CTRL | Qt::Key_0, &f_Show::zoomReset },
    };
    for (const ZoomKey& z : zoomKeys) {
        auto* shortcut = new QShortcut(QKeySequence(z.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, z.command);
    }
}

void f_Show::buildStatusBar()
{
    picStatus = new QWidget(this);
    picStatus->setObjectName(QStringLiteral("picStatus"));
    lblProgress = new QLabel(picStatus);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setAutoFillBackground(true);
    QPalette palette = lblProgress->palette();
    palette.setColor(QPalette::Window, Teal);
    lblProgress->setPalette(palette);
    lblProgress->setGeometry(
        px(ProgressRect.left()), px(ProgressRect.top()), px(ProgressRect.width()), px(ProgressRect.height()));
    lblProgress->hide();

    lblStatus = new ElidedLabel(picStatus);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void f_Show::showStatus(const QString& text, const QString& details)
{
    lblStatus->setFullText(text, details);
}

QSize f_Show::defaultSize() const
{
    return QSize(px(ClientSize.width()), px(ClientSize.height()));
}

QString f_Show::statusText() const
{
    return lblStatus->fullText();
}

void f_Show::showPageStatus()
{
    if (m_road->browser().showsErrorPage())
        showStatus(loadFailureStatus(m_road->browser().errorPageReason()));
    else
        showStatus(pageKindStatus(m_boards.sites(), Web->url().toString()));
}

void f_Show::showPrinting(bool printing)
{
    // A print to a printer takes a while: the status bar and the pointer
    // say so, and the window stays usable meanwhile.
    if (printing == m_printBusy)
        return;
    m_printBusy = printing;
    if (printing) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        showStatus(QStringLiteral("Идёт печать страницы…"));
    } else {
        QGuiApplication::restoreOverrideCursor();
        showPageStatus();
    }
}

void f_Show::buildBrowserArea()
{
    Web = new QWebEngineView(this);
    Web->setObjectName(QStringLiteral("Web"));
    // The page's own dialogs are the program's (before anything ties itself
    // to the view's page).
    m_windowPage = new WindowPage(Web);
    Web->setPage(m_windowPage);
    m_qtPageDialogBoxes = std::make_unique<QtPageDialogBoxes>(this);
    m_windowPage->setDialogBoxes(m_qtPageDialogBoxes.get());

    txtSplash = new QPlainTextEdit(this);
    txtSplash->setObjectName(QStringLiteral("txtSplash"));
    txtSplash->setReadOnly(true);
    txtSplash->setFont(designFont("MS Sans Serif", 13.5, Weight::Regular));
    txtSplash->setPlainText(WaitingText);
    txtSplash->hide();

    InputForm1 = new InputForm(m_boards, *m_messages, this);
    InputForm1->setObjectName(QStringLiteral("InputForm1"));
    InputForm1->hide();
    connect(InputForm1, &InputForm::statusMessage, this, &f_Show::showStatus);
    connect(InputForm1, &InputForm::openBoardRequested, this, &f_Show::openWindowPage);
}

void f_Show::buildOptionsPanel()
{
    picOptions = new QWidget(this);
    picOptions->setObjectName(QStringLiteral("picOptions"));
    picOptions->setAutoFillBackground(true);
    QPalette palette = picOptions->palette();
    palette.setColor(QPalette::Window, Teal);
    picOptions->setPalette(palette);

    const QFont frameFont = designFont("MS Sans Serif", 9.75, Weight::Bold);
    const QString frameSheet
        = QStringLiteral("QGroupBox#%1 { background-color: %2; color: %3; border: 2px groove rgb(160,160,160);"
                         " border-radius: 0px; margin-top: 0.6em; }"
                         "QGroupBox#%1::title { subcontrol-origin: margin; subcontrol-position: top left;"
                         " left: 6px; padding: 0px 2px; background-color: %2; }");

    fr_Section = new QGroupBox(QStringLiteral("Разделы"), picOptions);
    fr_Section->setObjectName(QStringLiteral("fr_Section"));
    fr_Section->setFont(designFont("Arial", 9.75, Weight::Bold));
    fr_Section->setStyleSheet(frameSheet.arg(QStringLiteral("fr_Section"), rgb(Teal), rgb(QColor(255, 255, 0))));
    fr_Section->setGeometry(px(SectionFrameRect.left()), px(SectionFrameRect.top()), px(SectionFrameRect.width()),
        px(SectionFrameRect.height()));
    for (int i = 0; i < SectionCount; ++i) {
        auto* option = new QPushButton(m_boards.sectionCaption(i), fr_Section);
        option->setObjectName(QStringLiteral("optSection_%1").arg(i));
        option->setCheckable(true);
        option->setFocusPolicy(Qt::TabFocus);
        option->setFont(frameFont);
        QPalette p = option->palette();
        p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
        option->setPalette(p);
        option->setGeometry(px(90), px(270 + 420 * i), px(1995), px(420));
        connect(option, &QPushButton::clicked, this, [this, i] { m_boards.clickSection(i); });
        optSection[i] = option;
    }

    fr_URL = new QGroupBox(picOptions);
    fr_URL->setObjectName(QStringLiteral("fr_URL"));
    fr_URL->setFont(frameFont);
    fr_URL->setStyleSheet(frameSheet.arg(QStringLiteral("fr_URL"), rgb(BoardGrey), rgb(QColor(0, 0, 192)))
        + QStringLiteral("QRadioButton { background-color: %1; color: black; }").arg(rgb(BoardGrey)));
    // The frame is as designed, or wider where the longest caption of the
    // catalogue would not fit its buttons at this font and scale: every
    // caption is shown whole, and the frame keeps one width for all sections.
    int optionWidth = px(4335);
    {
        // A child of the frame, so that it takes the buttons' font and style.
        QRadioButton probe(fr_URL);
        probe.hide();
        for (const SectionEntry& section : sections())
            for (const BoardEntry& board : section.boards) {
                probe.setText(QString::fromUtf16(board.caption));
                optionWidth = std::max(optionWidth, probe.sizeHint().width());
            }
    }
    fr_URL->setGeometry(px(BoardFrameRect.left()), px(BoardFrameRect.top()),
        px(BoardFrameRect.width()) + optionWidth - px(4335), px(BoardFrameRect.height()));
    for (int i = 0; i < BoardSlotCount; ++i) {
        auto* option = new QRadioButton(fr_URL);
        option->setObjectName(QStringLiteral("optBoard_%1").arg(i));
        // The selection model keeps the group exclusive; a hidden slot may
        // stay selected, which an exclusive button group would not allow.
        option->setAutoExclusive(false);
        const int top = i < 11 ? 270 + 330 * i : 3915;
        option->setGeometry(px(270), px(top), optionWidth, px(330));
        connect(option, &QRadioButton::clicked, this, [this, i] { m_boards.clickBoard(i); });
        // Enter on a board opens it, as the open command does for the selected one.
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
            auto* open = new QShortcut(QKeySequence(key), option, nullptr, nullptr, Qt::WidgetShortcut);
            connect(open, &QShortcut::activated, this, [this, i] {
                m_boards.clickBoard(i);
                cmdOpen->click();
            });
        }
        optBoard[i] = option;
    }

    lblCaption = new QLabel(QStringLiteral("Доски объявлений"), picOptions);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignCenter);
    lblCaption->setFont(designFont("Arial", 12, Weight::Bold));
    lblCaption->setAutoFillBackground(true);
    QPalette p = lblCaption->palette();
    p.setColor(QPalette::Window, Teal);
    p.setColor(QPalette::WindowText, QColor(255, 255, 0));
    lblCaption->setPalette(p);
    lblCaption->setGeometry(
        px(CaptionRect.left()), px(CaptionRect.top()), px(CaptionRect.width()), px(CaptionRect.height()));

    connect(&m_boards, &BoardSelection::changed, this, &f_Show::showBoardsOnPanel);
}

void f_Show::showBoardsOnPanel()
{
    for (int i = 0; i < SectionCount; ++i)
        optSection[i]->setChecked(m_boards.isSectionSelected(i));
    fr_URL->setTitle(m_boards.frameCaption());
    for (int i = 0; i < BoardSlotCount; ++i) {
        const BoardSlot& slot = m_boards.slot(i);
        optBoard[i]->setText(slot.caption);
        optBoard[i]->setToolTip(slot.viewAddress);
        optBoard[i]->setChecked(slot.selected);
        optBoard[i]->setVisible(slot.visible);
    }
}

void f_Show::startUp()
{
    // 1. The shortcut filter: Control+N and Control+O do nothing in the
    // browser, Control+F stays and opens the find command.
    m_shortcuts = new BrowserShortcutFilter(this);
    m_shortcuts->setBlockUnlisted(false);
    using Shortcut = BrowserShortcutFilter::Shortcut;
    constexpr int Control = BrowserShortcutFilter::ControlKeyCode;
    m_shortcuts->setKey(78, Control, Shortcut::Disabled);
    m_shortcuts->setKey(79, Control, Shortcut::Disabled);
    m_shortcuts->setKey(70, Control, Shortcut::Enabled);
    // The zoom keys stay the window's, also when the page has the focus.
    for (int zoomKey : { 187, 189, 107, 109, 48, 96 })
        m_shortcuts->setKey(zoomKey, Control, Shortcut::Enabled);
    m_shortcuts->setActive(true);
    m_shortcuts->attach(Web);
    connect(m_shortcuts, &BrowserShortcutFilter::shortcutPressed, this, [this](const QKeySequence& shortcut) {
        if (shortcut == QKeySequence(Qt::CTRL | Qt::Key_F))
            Q_EMIT findRequested();
        else if (shortcut == QKeySequence(Qt::CTRL | Qt::Key_Plus)
            || shortcut == QKeySequence(Qt::CTRL | Qt::Key_Equal))
            zoomIn();
        else if (shortcut == QKeySequence(Qt::CTRL | Qt::Key_Minus))
            zoomOut();
        else if (shortcut == QKeySequence(Qt::CTRL | Qt::Key_0))
            zoomReset();
    });

    // 2.-3. The blank page loads asynchronously; its load belongs to the
    // start-up, so the start-up ends with it. The adapter's handling of the
    // load's end is connected first and so still sees Starting.
    m_road->loader().setStarting(true);
    m_blankPageLoad
        = connect(Web->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
              if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                  return;
              disconnect(m_blankPageLoad);
              m_road->loader().setStarting(false);
          });
    if (m_road->browser().navigate(QStringLiteral("about:blank"))) {
        disconnect(m_blankPageLoad);
        m_road->loader().setStarting(false);
    }

    // 4.-5. The options panel, open on the first section.
    picOptions->setVisible(chkOptions->isChecked());
    m_boards.ShowBoards();
}

void f_Show::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPass();
}

void f_Show::closeEvent(QCloseEvent* event)
{
    // A page's dialog waiting for an answer ends with the window.
    m_windowPage->leave();
    // The composer's unfinished ad survives the restart.
    InputForm1->storeProperties();
    QWidget::closeEvent(event);
}

void f_Show::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restoring a minimised window lays it out again.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        layoutPass();
}

void f_Show::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_laidOut)
        return;
    // Centred on the screen when first shown.
    if (QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    layoutPass();
}

void f_Show::layoutPass()
{
    // 1. A minimised window keeps everything where it is.
    if (isMinimized())
        return;
    m_laidOut = true;

    MainLayoutInput in;
    in.client = size();
    in.toolbarHeight = px(ToolbarHeight);
    in.statusHeight = px(StatusHeight);
    in.sectionFrame = fr_Section->geometry();
    in.boardFrame = fr_URL->geometry();
    in.captionLabel = lblCaption->geometry();
    for (QToolButton* tool : { chkOptions, cmdOpen, cmdBack, cmdStop, cmdFind, cmdSelectAll, cmdCopy, cmdWord,
             chkSubmit, cmdPrint, cmdPage, cmdHelp, cmdQuit })
        in.toolControls.append(tool->geometry());
    in.addedTools = { { cmdPreview->size(), cmdPrint->geometry() }, { chkOriginal->size(), cmdBack->geometry() },
        { cmdSettings->size(), cmdHelp->geometry() } };
    in.toolGap = px(ToolTop);
    FindBar* findBar = m_pageCommands ? m_pageCommands->findBar() : nullptr;
    if (findBar && !findBar->isHidden())
        in.findBarHeight = findBar->sizeHint().height();
    if (m_digest)
        in.adsBarHeight = m_digest->barHeight();
    const MainLayoutResult out = layoutMainWindow(in, px(SectionMargin));

    picToolbar->setGeometry(out.toolbar);
    picStatus->setGeometry(out.status);
    Web->setGeometry(out.browser);
    if (m_road)
        m_road->previewView().view().setGeometry(out.browser);
    if (findBar && !out.findBar.isEmpty())
        findBar->setGeometry(out.findBar);
    txtSplash->setGeometry(out.splash);
    picOptions->setGeometry(out.options);
    fr_Section->setGeometry(out.sectionFrame);
    fr_URL->setGeometry(out.boardFrame);
    lblCaption->setGeometry(out.captionLabel);
    InputForm1->setGeometry(out.composer);
    cmdPreview->setGeometry(out.addedTools.value(0));
    chkOriginal->setGeometry(out.addedTools.value(1));
    cmdSettings->setGeometry(out.addedTools.value(2));
    lblStatus->setGeometry(
        lblProgress->x(), 0, std::max(0, picStatus->width() - 2 * lblProgress->x()), picStatus->height());

    QList<QWidget*> panel(optSection.begin(), optSection.end());
    // The section's digest command stands under the section buttons.
    if (m_digest)
        panel.append(m_digest->sectionCommand());
    panel.append(QList<QWidget*>(optBoard.begin(), optBoard.end()));
    chainTabOrder(picToolbar, panel);

    // 10. Repaint the frames, then let pending events run: a timer tick or a
    // browser event may come in here, after every control is in place.
    fr_URL->update();
    fr_Section->update();
    processPendingEvents();
}

// ---- toolbar commands ----

void f_Show::chkOptions_Click()
{
    focusToolbar();
    picOptions->setVisible(chkOptions->isChecked());
}

void f_Show::chkSubmit_Click()
{
    focusToolbar();
    InputForm1->setVisible(chkSubmit->isChecked());
    // The status bar speaks of what is in front: the composer starts with a
    // clean line for its own notices, and when it closes, the line about the
    // page comes back instead of the composer's last notice.
    if (InputForm1->isVisible())
        showStatus(QString());
    else
        showPageStatus();
}

void f_Show::cmdOpen_Click()
{
    // The user asked for another page: the old one's dialogs end.
    m_windowPage->leave();
    m_road->loader().Open();
}

void f_Show::cmdSettings_Click()
{
    focusToolbar();
    SettingsDialog dialog(ProgramOptions::fromUserSettings(), *m_messages, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_wordProcessor->setCommand(WordProcessorHandOff::commandFromSettings());
    showWordProcessorTip();
    showStatus(
        QStringLiteral("Параметры сохранены в файле %1. Адреса сайтов и папка архива действуют после перезапуска.")
            .arg(QDir::toNativeSeparators(programSettings()->fileName())));
}

void f_Show::showWordProcessorTip()
{
    const QString title = WordProcessorHandOff::programTitle(m_wordProcessor->command());
    cmdWord->setToolTip(title.isEmpty() ? QStringLiteral("Открыть в текстовом процессоре")
                                        : QStringLiteral("Открыть в текстовом процессоре (%1)").arg(title));
    cmdWord->setAccessibleName(cmdWord->toolTip());
}

void f_Show::openWindowPage(const QString& viewAddress)
{
    if (viewAddress.isEmpty())
        return;
    for (int i = 0; i < BoardSelection::slotCount(); ++i) {
        const BoardSlot& slot = m_boards.slot(i);
        if (slot.visible && slot.viewAddress.compare(viewAddress, Qt::CaseInsensitive) == 0)
            m_boards.clickBoard(i);
    }
    // The page is what the user asked for; the composer would cover it.
    chkSubmit->setChecked(false);
    m_windowPage->leave();
    m_road->loader().OpenAddress(viewAddress);
}

void f_Show::cmdBack_Click()
{
    m_windowPage->leave();
    m_road->loader().Back();
}

void f_Show::cmdStop_Click()
{
    // A stopped load ends without a notice of its own (the failure notice is
    // hidden as soon as it is set), and a board that sent nothing leaves the
    // page before, or a blank one: the status bar says what happened.
    const bool wasLoading = m_road->loader().Loading();
    m_windowPage->leave();
    m_road->loader().Stop();
    if (wasLoading)
        showStatus(QStringLiteral("Загрузка остановлена."),
            QStringLiteral("Загрузка остановлена.\n") + pageKindStatus(m_boards.sites(), Web->url().toString()));
}

void f_Show::cmdFind_Click()
{
    focusToolbar();
    Q_EMIT findRequested();
}

void f_Show::cmdSelectAll_Click()
{
    m_pageCommands->cmdSelectAll();
}

void f_Show::cmdCopy_Click()
{
    m_pageCommands->cmdCopy();
}

void f_Show::cmdWord_Click()
{
    m_pageCommands->cmdWord();
}

void f_Show::cmdPrint_Click()
{
    focusToolbar();
    m_printHandler->cmdPrint();
}

void f_Show::cmdPage_Click()
{
    focusToolbar();
    m_printHandler->cmdPage();
}

void f_Show::cmdPreview_Click()
{
    focusToolbar();
    m_printHandler->cmdPreview();
}

void f_Show::chkOriginal_Click()
{
    // A tick set from code follows the page's state and has nothing to do.
    if (chkOriginal->isChecked() == m_road->versions().showingOriginal())
        return;
    focusToolbar();
    m_road->versions().showOriginal(chkOriginal->isChecked());
}

void f_Show::showPageVersions()
{
    // The button follows the page: unticked and off when a load starts,
    // offered once both looks are known.
    chkOriginal->setEnabled(m_road->versions().available());
    if (chkOriginal->isChecked() != m_road->versions().showingOriginal())
        chkOriginal->setChecked(m_road->versions().showingOriginal());
    // The tip says what a press does now.
    const QString tip = m_road->versions().showingOriginal() ? QStringLiteral("Показать переписанную страницу")
                                                             : QStringLiteral("Показать исходную страницу");
    chkOriginal->setToolTip(tip);
    chkOriginal->setAccessibleName(tip);
    if (chkOriginal->property("keptNothing").toBool() != m_road->versions().ruleKeptNothing()) {
        chkOriginal->setProperty("keptNothing", m_road->versions().ruleKeptNothing());
        chkOriginal->style()->unpolish(chkOriginal);
        chkOriginal->style()->polish(chkOriginal);
    }
    // The notice belongs to the page it was given for.
    if (!m_road->versions().available()
        && (statusText() == keptNothingNotice() || statusText() == originalShownNotice()))
        showPageStatus();
}

void f_Show::zoomIn()
{
    setZoom(PageZoom::zoomedIn(Web->zoomFactor()));
}

void f_Show::zoomOut()
{
    setZoom(PageZoom::zoomedOut(Web->zoomFactor()));
}

void f_Show::zoomReset()
{
    setZoom(PageZoom::Normal);
}

std::optional<BoardPlace> f_Show::shownBoard() const
{
    return findBoard(m_boards.sites(), Web->url(), m_boards.SelectedSection());
}

void f_Show::setZoom(double factor)
{
    Web->setZoomFactor(factor);
    if (const auto board = shownBoard())
        PageZoom::remember(*board, factor);
}

void f_Show::applyRememberedZoom()
{
    // A page of no board of the catalogue (a link followed from a board)
    // keeps the zoom it is shown at.
    const auto board = shownBoard();
    if (!board)
        return;
    const double factor = PageZoom::rememberedFor(*board);
    if (!qFuzzyCompare(Web->zoomFactor(), factor))
        Web->setZoomFactor(factor);
}

void f_Show::cmdHelp_Click()
{
    focusToolbar();
    frmAbout box(ProgramInfo::current(), *m_systemInfo, this);
    box.exec();
}

void f_Show::cmdQuit_Click()
{
    focusToolbar();
    close();
}

// ---- what page loading shows ----

void f_Show::setHourglass(bool on)
{
    if (on == m_hourglass)
        return;
    m_hourglass = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void f_Show::processPendingEvents()
{
    // Pending events run here, a timer tick or a browser event among them;
    // the window's own repaint waits until the caller's changes are made.
    // What it would paint now is about to change, and every repaint composes
    // the whole window with the browser's picture: without a graphics card,
    // on a busy machine, tens of milliseconds each, one after another.
    const bool holding = std::exchange(m_holdRepaint, true);
    QCoreApplication::processEvents();
    m_holdRepaint = holding;
    if (!holding && std::exchange(m_repaintHeld, false))
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool f_Show::event(QEvent* event)
{
    // The window's widgets are painted on an update request; one held back
    // is asked for again once the pending events have run.
    if (event->type() == QEvent::UpdateRequest && m_holdRepaint) {
        m_repaintHeld = true;
        return true;
    }
    return QWidget::event(event);
}

void f_Show::setSplashText(const QString& text)
{
    txtSplash->setPlainText(text);
}

QString f_Show::splashText() const
{
    return txtSplash->toPlainText();
}

void f_Show::setSplashVisible(bool visible)
{
    txtSplash->setVisible(visible);
}

void f_Show::setProgressWidth(int width)
{
    lblProgress->resize(std::min(width, QWIDGETSIZE_MAX), lblProgress->height());
}

void f_Show::setProgressVisible(bool visible)
{
    // One thing at a time in the status bar: the bar while a page loads,
    // the newest notice otherwise.
    lblProgress->setVisible(visible);
    lblStatus->setVisible(!visible);
}

int f_Show::statusInnerWidth() const
{
    return picStatus->contentsRect().width();
}

int f_Show::progressLeft() const
{
    return lblProgress->x();
}

void f_Show::setRecheckTimerEnabled(bool enabled)
{
    if (enabled)
        TMR->start();
    else
        TMR->stop();
}

void f_Show::focusToolbar()
{
    picToolbar->setFocus(Qt::OtherFocusReason);
}

void f_Show::closeOptions()
{
    // Runs the check box's click handling, which hides the panel.
    chkOptions->setChecked(false);
}

} // namespace nivaro
