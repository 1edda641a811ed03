#include "app/PrintTarget.h"

#include <QPaintEngine>
#include <QPrinter>
#include <QWebEngineView>

namespace nivaro {

bool PrintTarget::writesPdfFile(const QPrinter& printer)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return false;
    // The print preview paints through an engine of its own onto a printer
    // that may still name a file; those pages are for the screen.
    const QPaintEngine* engine = printer.paintEngine();
    return !engine || engine->type() != QPaintEngine::Picture;
}

WebViewPrintTarget::WebViewPrintTarget(QWebEngineView* view, QObject* parent)
    : PrintTarget(parent)
    , m_view(view)
{
    connect(view, &QWebEngineView::loadStarted, this, [this] {
        m_loading = true;
        emit documentStarted();
    });
    connect(view, &QWebEngineView::loadFinished, this, [this] {
        m_loading = false;
        m_hasDocument = true;
    });
    connect(view, &QWebEngineView::printRequested, this, &PrintTarget::printRequested);
    connect(view, &QWebEngineView::printFinished, this, &WebViewPrintTarget::finish);
    connect(view, &QWebEngineView::pdfPrintingFinished, this,
            [this](const QString&, bool success) { finish(success); });
}

void WebViewPrintTarget::finish(bool success)
{
    if (!m_printing)
        return; // not a print of ours
    m_printing = false;
    emit printFinished(success);
}

PrintStatus WebViewPrintTarget::status() const
{
    if (!m_view || !m_hasDocument)
        return { { PrintError::Code::NotSupported, QStringLiteral("Документ не загружен.") }, false };
    return { {}, !m_loading && !m_printing };
}

PrintError WebViewPrintTarget::canStart(const QPrinter& printer) const
{
    if (!m_view || m_printing)
        return { PrintError::Code::Failed, QStringLiteral("Печать уже идёт.") };
    if (!printer.isValid())
        return { PrintError::Code::Failed, QStringLiteral("Принтер недоступен.") };
    return {};
}

PrintError WebViewPrintTarget::print(QPrinter& printer)
{
    if (!writesPdfFile(printer))
        return paint(printer);
    if (PrintError error = canStart(printer); error.pending())
        return error;
    // The browser lays the page out for the chosen paper itself and writes
    // its own PDF: text and lines stay vector, and it takes about as long as
    // the page takes to lay out.
    m_printing = true;
    m_view->printToPdf(printer.outputFileName(), printer.pageLayout(), printer.pageRanges());
    return {};
}

PrintError WebViewPrintTarget::paint(QPrinter& printer)
{
    if (PrintError error = canStart(printer); error.pending())
        return error;
    m_printing = true;
    m_view->print(&printer);
    return {};
}

} // namespace nivaro
