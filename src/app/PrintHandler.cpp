#include "app/PrintHandler.h"

#include <QWidget>

namespace nivaro {

PrintHandler::PrintHandler(PrintTarget& target, PrintDialogs& dialogs, UserMessages& messages,
                           QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , m_target(target)
    , m_dialogs(&dialogs)
    , m_messages(messages)
    , m_dialogParent(dialogParent)
    , m_printer(QPrinter::HighResolution)
{
    connect(&m_target, &PrintTarget::printFinished, this, &PrintHandler::onPrintFinished);
    connect(&m_target, &PrintTarget::printRequested, this, &PrintHandler::cmdPrint);
}

void PrintHandler::cmdPage()
{
    // 1. Ask whether page setup is available; if the question fails, stop silently.
    const PrintStatus status = m_target.status();
    if (status.error.pending())
        return;
    // 2. The dialog when available (what the user chose there needs no
    //    answer), else the notice.
    if (status.enabled)
        m_dialogs->pageSetup(m_printer, m_dialogParent);
    else
        m_messages.information(QStringLiteral("Настройки страницы сейчас недоступны."));
}

void PrintHandler::cmdPrint()
{
    // 1. Ask whether printing is available.
    const PrintStatus status = m_target.status();
    PrintError pending = status.error;
    // 2. If the answer came: the dialog and the print when available, else
    //    the notice. A cancelled dialog prints nothing and says nothing.
    if (!pending.pending()) {
        if (status.enabled) {
            if (m_dialogs->print(m_printer, m_dialogParent))
                pending = m_target.print(m_printer);
        } else {
            m_messages.information(QStringLiteral("Печать сейчас недоступна."));
        }
    }
    // 3. Any failure of the question or of the print, except "nothing to print".
    reportError(pending);
}

void PrintHandler::reportError(const PrintError& error)
{
    if (!error.pending() || error.code == PrintError::Code::NotSupported)
        return;
    m_messages.plain(QStringLiteral("Ошибка печати: ") + error.description);
}

void PrintHandler::onPrintFinished(bool success)
{
    if (success)
        m_messages.information(QStringLiteral("Информация послана на принтер!"));
    else
        reportError({ PrintError::Code::Failed, QStringLiteral("Страница не напечатана.") });
    emit printDone(success);
}

} // namespace nivaro
