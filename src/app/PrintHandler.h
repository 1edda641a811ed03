#pragma once

#include "app/PrintDialogs.h"
#include "app/PrintTarget.h"
#include "platform/UserMessages.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QPrinter>

class QWidget;

namespace nivaro {

// Page setup and print of the shown page, on one printer kept for the whole
// run (so the user's page setup holds for the next print; it is also kept
// in the settings for the next run), the print preview, and the notice
// after every completed print of the shown page, including one the page
// itself asked for.
//
// One dialog at a time and one print at a time: the commands say so in
// words while a print runs. A page's own requests to be printed are
// dropped while a dialog is open or a print runs, and every one after the
// first of the same document, so a page's script cannot pile up dialogs.
class PrintHandler final : public QObject
{
    Q_OBJECT
public:
    PrintHandler(PrintTarget& target, PrintDialogs& dialogs, UserMessages& messages, QWidget* dialogParent,
        QObject* parent = nullptr);

    // The page setup dialog, when page setup is available now.
    void cmdPage();
    // The print dialog and the print, when printing is available now.
    void cmdPrint();
    // The print preview, from which the user may also print.
    void cmdPreview();
    // The page's own script asked to be printed.
    void pageAskedToPrint();

    // Whether a print runs.
    bool printing() const { return m_printing; }
    static QString printingNotice() { return QStringLiteral("Страница ещё печатается. Дождитесь конца печати."); }

    QPrinter& printer() { return m_printer; }
    // The dialogs shown from now on.
    void setDialogs(PrintDialogs& dialogs) { m_dialogs = &dialogs; }

signals:
    // A print has started (true) or ended (false, before its message).
    void printingChanged(bool printing);
    // A print has ended (after its message was shown).
    void printDone(bool success);

private:
    // False (and the notice) when a print runs; a command that finds a
    // dialog of this handler open does nothing.
    [[nodiscard]] bool mayStartCommand();
    void keepPageLayout();
    // Renders the page onto the preview's printer and waits for it.
    void renderForPreview(QPrinter& printer);
    void reportError(const PrintError& error);
    void onPrintFinished(bool success);

    PrintTarget& m_target;
    PrintDialogs* m_dialogs;
    UserMessages& m_messages;
    QPointer<QWidget> m_dialogParent;
    QPrinter m_printer;
    bool m_dialogOpen = false;
    bool m_printing = false;
    bool m_pageAsked = false;
    bool m_rendering = false;
    bool m_renderAnswered = false;
    bool m_renderAbandoned = false;
    bool m_renderOk = false;
    QPointer<QEventLoop> m_renderLoop;

    // Dots per inch of the preview's pages.
    static constexpr int PreviewResolution = 300;
};

} // namespace nivaro
