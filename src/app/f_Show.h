#pragma once

#include "app/composer/InputForm.h"
#include "catalogue/BoardSelection.h"
#include "loading/PageBrowser.h"
#include "platform/ProgramLauncher.h"
#include "platform/SystemInfoLookup.h"

#include <QList>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class QWebEngineView;

namespace nivaro {

class BrowserShortcutFilter;
class ElidedLabel;
class DigestCommands;
class ExternalLinks;
class PageCommands;
class PageRoad;
class PrintDialogs;
class PageDialogBoxes;
class WindowPage;
class PrintHandler;
class SystemInfoLookup;
class UserMessages;
class WordProcessorHandOff;

// The main window: toolbar, status bar with the progress bar, the embedded
// browser, and the three overlays of the browser area (options panel with the
// board catalogue, splash box, composer).
class f_Show : public QWidget, private LoadingView
{
    Q_OBJECT
public:
    explicit f_Show(SiteTable sites, QWidget* parent = nullptr);
    ~f_Show() override;

    BoardSelection& boards() { return m_boards; }
    // A board page's road from Open to the painted page.
    PageRoad& pageRoad() { return *m_road; }

    // Where the window's messages go (page commands, composer): message boxes,
    // unless a test gives its own (null restores the boxes).
    void setUserMessages(UserMessages* messages);
    // The page setup and print dialogs (null restores Qt's own).
    void setPrintDialogs(PrintDialogs* dialogs);
    // The boxes of the page's own dialogs; null: the program's real ones.
    void setPageDialogBoxes(PageDialogBoxes* boxes);
    PageCommands& pageCommands() { return *m_pageCommands; }
    PrintHandler& printHandler() { return *m_printHandler; }

    // The section digest, the filter over the shown page's ads and the new ads' marks.
    DigestCommands& digestCommands() { return *m_digest; }
    // Links on the page to no web page (mailto:, tel:, …).
    ExternalLinks& externalLinks() { return *m_links; }

    // The status bar's notice.
    void showStatus(const QString& text, const QString& details = QString());
    // The whole text of the status bar's notice.
    QString statusText() const;
    // The window's size as it first opens, on its screen.
    QSize defaultSize() const;
    // The status bar's line for the shown page: its board's kind, or that
    // the page could not be shown.
    void showPageStatus();

    // The page's zoom, kept per board.
    void zoomIn();
    void zoomOut();
    void zoomReset();

Q_SIGNALS:
    // Control+F in the browser, and the find command: opens the find bar.
    void findRequested();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolbar();
    void buildStatusBar();
    void buildBrowserArea();
    void buildOptionsPanel();
    void connectPageRoad();
    void startUp();
    void layoutPass();
    void showBoardsOnPanel();
    int px(int twips) const;

    // Toolbar commands.
    void chkOptions_Click();
    void chkSubmit_Click();
    void cmdOpen_Click();
    // "Параметры программы": the settings in a dialog.
    void cmdSettings_Click();
    // Shows a board's page in the window (chosen in the composer's windows):
    // its slot is selected when the shown section has it, the composer steps aside.
    void openWindowPage(const QString& viewAddress);
    void cmdBack_Click();
    void cmdStop_Click();
    void cmdFind_Click();
    void cmdSelectAll_Click();
    // The word processor's button names the program its command starts.
    void showWordProcessorTip();
    void cmdCopy_Click();
    void cmdWord_Click();
    void cmdPrint_Click();
    void cmdPage_Click();
    void cmdHelp_Click();
    void cmdQuit_Click();
    void cmdPreview_Click();
    void chkOriginal_Click();
    void showPageVersions();
    void showPrinting(bool printing);
    // The board of the catalogue the shown page is, if any.
    std::optional<BoardPlace> shownBoard() const;
    void setZoom(double factor);
    void applyRememberedZoom();

    // LoadingView
    void setHourglass(bool on) override;
    void processPendingEvents() override;
    void setSplashText(const QString& text) override;
    QString splashText() const override;
    void setSplashVisible(bool visible) override;
    void setProgressWidth(int width) override;
    void setProgressVisible(bool visible) override;
    int statusInnerWidth() const override;
    int progressLeft() const override;
    void setRecheckTimerEnabled(bool enabled) override;
    void focusToolbar() override;
    void closeOptions() override;

    class MessageRelay;
    void buildPageCommands();

    BoardSelection m_boards;
    PageRoad* m_road = nullptr;
    BrowserShortcutFilter* m_shortcuts = nullptr;
    // The page commands and what they work with.
    std::unique_ptr<MessageRelay> m_messages;
    std::unique_ptr<ProgramLauncher> m_launcher;
    std::unique_ptr<WordProcessorHandOff> m_wordProcessor;
    std::unique_ptr<PrintDialogs> m_qtPrintDialogs;
    WindowPage* m_windowPage = nullptr;
    std::unique_ptr<PageDialogBoxes> m_qtPageDialogBoxes;
    std::unique_ptr<SystemInfoRegistry> m_systemInfoRegistry;
    std::unique_ptr<SystemInfoLookup> m_systemInfo;
    PageCommands* m_pageCommands = nullptr;
    PrintHandler* m_printHandler = nullptr;
    DigestCommands* m_digest = nullptr;
    ExternalLinks* m_links = nullptr;
    bool m_hourglass = false;
    bool m_printBusy = false;
    bool m_laidOut = false;
    // While pending events are let run, the window's repaint waits: held,
    // and whether one came meanwhile.
    bool m_holdRepaint = false;
    bool m_repaintHeld = false;
    QMetaObject::Connection m_blankPageLoad;

    // The window's widgets, each named as its object name (tests find them by it).
    // Toolbar.
    QWidget* picToolbar = nullptr;
    QToolButton* chkOptions = nullptr;
    QToolButton* cmdOpen = nullptr;
    QToolButton* cmdBack = nullptr;
    QToolButton* cmdStop = nullptr;
    QToolButton* cmdFind = nullptr;
    QToolButton* cmdSelectAll = nullptr;
    QToolButton* cmdCopy = nullptr;
    QToolButton* cmdWord = nullptr;
    QToolButton* chkSubmit = nullptr;
    QToolButton* cmdPrint = nullptr;
    QToolButton* cmdPage = nullptr;
    QToolButton* cmdHelp = nullptr;
    QToolButton* cmdQuit = nullptr;
    // Added to the fixed toolbar; the layout pass finds their places.
    QToolButton* cmdPreview = nullptr;
    QToolButton* cmdSettings = nullptr;
    // Ticked: the page as the board sent it; not ticked: as rewritten.
    QToolButton* chkOriginal = nullptr;

    // Status bar.
    QWidget* picStatus = nullptr;
    QLabel* lblProgress = nullptr;
    // What the window has to say about the shown page or the composer: the
    // newest notice only, cut with "…" to its place (the whole text in the
    // tooltip), and hidden while the progress bar stands in its place.
    ElidedLabel* lblStatus = nullptr;
    // Browser area.
    QWebEngineView* Web = nullptr;
    QPlainTextEdit* txtSplash = nullptr;
    QWidget* picOptions = nullptr;
    QGroupBox* fr_Section = nullptr;
    std::array<QPushButton*, SectionCount> optSection {};
    QGroupBox* fr_URL = nullptr;
    std::array<QRadioButton*, BoardSlotCount> optBoard {};
    QLabel* lblCaption = nullptr;
    InputForm* InputForm1 = nullptr;

    QTimer* TMR = nullptr;
};

} // namespace nivaro
