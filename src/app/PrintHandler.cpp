#include "app/PrintHandler.h"

#include "app/PageLayoutSettings.h"
#include "platform/Settings.h"

#include <QTimer>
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
    // The page setup of the last run.
    if (const auto layout = readPageLayout(*programSettings()))
        m_printer.setPageLayout(*layout);
}

void PrintHandler::keepPageLayout()
{
    writePageLayout(*programSettings(), m_printer.pageLayout());
}

void PrintHandler::cmdPage()
{
    // 1. Ask whether page setup is available; if the question fails, stop silently.
    const PrintStatus status = m_target.status();
    if (status.error.pending())
        return;
    // 2. The dialog when available (what the user chose there needs no
    //    answer), else the notice.
    if (status.enabled) {
        if (m_dialogs->pageSetup(m_printer, m_dialogParent))
            keepPageLayout();
    } else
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
            if (m_dialogs->print(m_printer, m_dialogParent)) {
                keepPageLayout();
                pending = m_target.print(m_printer);
            }
        } else {
            m_messages.information(QStringLiteral("Печать сейчас недоступна."));
        }
    }
    // 3. Any failure of the question or of the print, except "nothing to print".
    reportError(pending);
}

void PrintHandler::cmdPreview()
{
    // 1. Like the print: only when the page can be printed now.
    const PrintStatus status = m_target.status();
    if (status.error.pending()) {
        reportError(status.error);
        return;
    }
    if (!status.enabled) {
        m_messages.information(QStringLiteral("Предварительный просмотр сейчас недоступен."));
        return;
    }
    // 2. The preview; its page setup and orientation buttons work on the
    //    run's printer, so what the user chose there is kept as well.
    m_renderOk = false;
    const bool printed = m_dialogs->printPreview(m_printer, m_dialogParent,
                                                 [this](QPrinter* printer) {
                                                     if (printer)
                                                         renderForPreview(*printer);
                                                 });
    keepPageLayout();
    // 3. A print from the preview ends like any other print.
    if (printed)
        onPrintFinished(m_renderOk);
}

void PrintHandler::renderForPreview(QPrinter& printer)
{
    // A render already waiting (the preview repaints on every change) ends first.
    if (m_rendering)
        return;
    m_rendering = true;
    m_renderOk = false;
    const PrintError error = m_target.print(printer);
    if (!error.pending()) {
        // The preview paints synchronously; the browser answers later. A
        // page that never answers must not hold the preview for ever.
        QEventLoop loop;
        m_renderLoop = &loop;
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        loop.exec();
        m_renderLoop = nullptr;
    }
    m_rendering = false;
}

void PrintHandler::reportError(const PrintError& error)
{
    if (!error.pending() || error.code == PrintError::Code::NotSupported)
        return;
    m_messages.plain(QStringLiteral("Ошибка печати: ") + error.description);
}

void PrintHandler::onPrintFinished(bool success)
{
    if (m_rendering) {
        // The preview's pages, or the print from the preview: told after it closes.
        m_renderOk = success;
        if (m_renderLoop)
            m_renderLoop->quit();
        return;
    }
    if (success)
        m_messages.information(QStringLiteral("Информация послана на принтер!"));
    else
        reportError({ PrintError::Code::Failed, QStringLiteral("Страница не напечатана.") });
    emit printDone(success);
}

} // namespace nivaro
