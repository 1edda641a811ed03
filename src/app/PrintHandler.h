#pragma once

#include "app/PrintDialogs.h"
#include "app/PrintTarget.h"
#include "platform/UserMessages.h"

#include <QObject>
#include <QPointer>
#include <QPrinter>

class QWidget;

namespace nivaro {

// Page setup and print of the shown page, on one printer kept for the whole
// run (so the user's page setup holds for the next print), and the notice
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

    QPrinter& printer() { return m_printer; }
    // The dialogs shown from now on.
    void setDialogs(PrintDialogs& dialogs) { m_dialogs = &dialogs; }

signals:
    // A print has ended (after its message was shown).
    void printDone(bool success);

private:
    void reportError(const PrintError& error);
    void onPrintFinished(bool success);

    PrintTarget& m_target;
    PrintDialogs* m_dialogs;
    UserMessages& m_messages;
    QPointer<QWidget> m_dialogParent;
    QPrinter m_printer;
};

} // namespace nivaro
