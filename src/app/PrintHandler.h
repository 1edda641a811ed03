#pragma once

#include "app/PrintDialogs.h"
#include "app/PrintTarget.h"
#include "platform/UserMessages.h"

#include <QObject>
#include <QPointer>
#include <QEventLoop>
#include <QPrinter>

class QWidget;

namespace nivaro {

// Page setup and print of the shown page, on one printer kept for the whole
// run (so the user's page setup holds for the next print; it is also kept
// in the settings for the next run), the print preview, and the notice
// after every completed print of the shown page, including one the page
// itself asked for.
class PrintHandler final : public QObject {
    Q_OBJECT
public:
    PrintHandler(PrintTarget& target, PrintDialogs& dialogs, UserMessages& messages,
                 QWidget* dialogParent, QObject* parent = nullptr);

    // The page setup dialog, when page setup is available now.
    void cmdPage();
    // The print dialog and the print, when printing is available now.
    void cmdPrint();
    // The print preview, from which the user may also print.
    void cmdPreview();

    QPrinter& printer() { return m_printer; }
    // The dialogs shown from now on.
    void setDialogs(PrintDialogs& dialogs) { m_dialogs = &dialogs; }

signals:
    // A print has ended (after its message was shown).
    void printDone(bool success);

private:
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
    bool m_rendering = false;
    bool m_renderOk = false;
    QPointer<QEventLoop> m_renderLoop;
};

} // namespace nivaro
