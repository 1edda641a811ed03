#include "app/PrintTarget.h"

#include <QBuffer>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>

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
    connect(
        view, &QWebEngineView::pdfPrintingFinished, this, [this](const QString&, bool success) { finish(success); });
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
    m_paintPrinter = &printer;
    const quint64 run = ++m_paintRun;
    // The browser's own print of the page for this paper, drawn page by
    // page: the same layout as a print to a file, in portrait and across.
    // (The engine's own painting lays a page across out for paper upright.)
    m_view->page()->printToPdf(
        [self = QPointer<WebViewPrintTarget>(this), run](const QByteArray& pdf) {
            if (!self || run != self->m_paintRun || !self->m_paintPrinter)
                return;
            QPrinter& target = *std::exchange(self->m_paintPrinter, nullptr);
            self->finish(!pdf.isEmpty() && paintPdf(target, pdf));
        },
        printer.pageLayout(), printer.pageRanges());
    return {};
}

bool WebViewPrintTarget::abandonPaint()
{
    if (!m_paintPrinter)
        return false;
    m_paintPrinter = nullptr;
    ++m_paintRun;
    m_printing = false;
    return true;
}

bool WebViewPrintTarget::paintPdf(QPrinter& printer, const QByteArray& pdf)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return false;
    QPainter painter;
    bool painted = painter.begin(&printer);
    if (painted) {
        // The browser's pages hold their margins: each covers the whole
        // paper, whose corner lies up and left of the painter's origin
        // unless the printer paints on the full page already.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF page = printer.pageRect(QPrinter::DevicePixel);
        const QRectF target(paper.topLeft() - page.topLeft(), paper.size());
        // Drawn at the printer's resolution, up to what print needs: a
        // page of a 1200 dpi printer as one picture would be half a gigabyte.
        const double scale = std::min(1.0, 300.0 / std::max(1, printer.resolution()));
        const QSize pixels = (paper.size() * scale).toSize();
        for (int index = 0; index < document.pageCount(); ++index) {
            if (index > 0 && !printer.newPage()) {
                painted = false;
                break;
            }
            const QImage image = document.render(index, pixels);
            if (image.isNull()) {
                painted = false;
                break;
            }
            painter.drawImage(target, image);
        }
        painter.end();
    }
    return painted;
}

} // namespace nivaro
