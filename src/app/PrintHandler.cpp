#include "app/PrintHandler.h"

#include "app/PageLayoutSettings.h"
#include "platform/Settings.h"

#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace nivaro {

PrintHandler::PrintHandler(
    PrintTarget& target, PrintDialogs& dialogs, UserMessages& messages, QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , m_target(target)
    , m_dialogs(&dialogs)
    , m_messages(messages)
    , m_dialogParent(dialogParent)
    , m_printer(QPrinter::HighResolution)
{
    connect(&m_target, &PrintTarget::printFinished, this, &PrintHandler::onPrintFinished);
    connect(&m_target, &PrintTarget::printRequested, this, &PrintHandler::pageAskedToPrint);
    connect(&m_target, &PrintTarget::documentStarted, this, [this] { m_pageAsked = false; });
    // The page setup of the last run.
    if (const auto layout = readPageLayout(*programSettings()))
        m_printer.setPageLayout(*layout);
}

void PrintHandler::keepPageLayout()
{
    writePageLayout(*programSettings(), m_printer.pageLayout());
}

bool PrintHandler::mayStartCommand()
{
    // A dialog's own event loop lets a page's request, or a queued click,
    // reach here: it has nothing to do.
    if (m_dialogOpen)
        return false;
    if (m_printing) {
        m_messages.information(printingNotice());
        return false;
    }
    return true;
}

void PrintHandler::pageAskedToPrint()
{
    // Once per document, and never over a dialog or a running print. A
    // request made while the page cannot be printed yet (still loading) is
    // no reason for a message box; the page may ask again.
    if (m_dialogOpen || m_printing || m_pageAsked)
        return;
    const PrintStatus status = m_target.status();
    if (status.error.pending() || !status.enabled)
        return;
    m_pageAsked = true;
    cmdPrint();
}

void PrintHandler::cmdPage()
{
    if (!mayStartCommand())
        return;
    // 1. Ask whether page setup is available; if the question fails, stop silently.
    const PrintStatus status = m_target.status();
    if (status.error.pending())
        return;
    // 2. The dialog when available (what the user chose there needs no
    //    answer), else the notice.
    if (status.enabled) {
        const QScopedValueRollback<bool> open(m_dialogOpen, true);
        if (m_dialogs->pageSetup(m_printer, m_dialogParent))
            keepPageLayout();
    } else
        m_messages.information(QStringLiteral("Настройки страницы сейчас недоступны."));
}

void PrintHandler::cmdPrint()
{
    if (!mayStartCommand())
        return;
    // 1. Ask whether printing is available.
    const PrintStatus status = m_target.status();
    PrintError pending = status.error;
    // 2. If the answer came: the dialog and the print when available, else
    //    the notice. A cancelled dialog prints nothing and says nothing.
    if (!pending.pending()) {
        if (status.enabled) {
            bool accepted = false;
            {
                const QScopedValueRollback<bool> open(m_dialogOpen, true);
                accepted = m_dialogs->print(m_printer, m_dialogParent);
            }
            if (accepted) {
                keepPageLayout();
                pending = m_target.print(m_printer);
                if (!pending.pending()) {
                    m_printing = true;
                    emit printingChanged(true);
                }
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
    if (!mayStartCommand())
        return;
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
    const QScopedValueRollback<bool> open(m_dialogOpen, true);
    // The preview's pages are pictures of the browser's pages; at the
    // printer's full resolution a long page takes the better part of a
    // minute for each look, at this one a few seconds.
    const int resolution = m_printer.resolution();
    m_printer.setResolution(std::min(resolution, PreviewResolution));
    const bool printed = m_dialogs->printPreview(m_printer, m_dialogParent, [this](QPrinter* printer) {
        if (printer)
            renderForPreview(*printer);
    });
    m_printer.setResolution(resolution);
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
    m_renderAnswered = false;
    // A print from the preview to a PDF file is the browser's own PDF, like
    // any other; the preview's pages are painted.
    const PrintError error = m_target.print(printer);
    if (!error.pending()) {
        // The preview paints synchronously; the browser answers later. A
        // page that never answers must not hold the preview for ever.
        QEventLoop loop;
        m_renderLoop = &loop;
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        loop.exec();
        m_renderLoop = nullptr;
        // Abandoned: it paints nothing more, and its late end, where one may
        // still come, is no print of the user's.
        m_renderAbandoned = !m_renderOk && !m_renderAnswered;
        if (m_renderAbandoned && m_target.abandonPaint())
            m_renderAbandoned = false;
    }
    m_rendering = false;
}

void PrintHandler::reportError(const PrintError& error)
{
    if (!error.pending() || error.code == PrintError::Code::NotSupported)
        return;
    m_messages.warning(QStringLiteral("Ошибка печати: ") + error.description);
}

void PrintHandler::onPrintFinished(bool success)
{
    if (m_rendering) {
        // The preview's pages, or the print from the preview: told after it closes.
        m_renderOk = success;
        m_renderAnswered = true;
        if (m_renderLoop)
            m_renderLoop->quit();
        return;
    }
    if (m_renderAbandoned && !m_printing) {
        m_renderAbandoned = false;
        return;
    }
    if (m_printing) {
        m_printing = false;
        emit printingChanged(false);
    }
    if (success)
        m_messages.information(QStringLiteral("Информация послана на принтер!"));
    else
        reportError({ PrintError::Code::Failed, QStringLiteral("Страница не напечатана.") });
    emit printDone(success);
}

} // namespace nivaro
