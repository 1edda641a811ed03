#include "app/PrintTarget.h"

#include <QPrinter>
#include <QWebEngineView>

namespace nivaro {

WebViewPrintTarget::WebViewPrintTarget(QWebEngineView* view, QObject* parent)
    : PrintTarget(parent)
    , m_view(view)
{
    connect(view, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(view, &QWebEngineView::loadFinished, this, [this] {
        m_loading = false;
        m_hasDocument = true;
    });
    connect(view, &QWebEngineView::printRequested, this, &PrintTarget::printRequested);
    connect(view, &QWebEngineView::printFinished, this, [this](bool success) {
        if (!m_printing)
            return; // not a print of ours
        m_printing = false;
        emit printFinished(success);
    });
}

PrintStatus WebViewPrintTarget::status() const
{
    if (!m_view || !m_hasDocument)
        return { { PrintError::Code::NotSupported, QStringLiteral("Документ не загружен.") }, false };
    return { {}, !m_loading && !m_printing };
}

PrintError WebViewPrintTarget::print(QPrinter& printer)
{
    if (!m_view || m_printing)
        return { PrintError::Code::Failed, QStringLiteral("Печать уже идёт.") };
    if (!printer.isValid())
        return { PrintError::Code::Failed, QStringLiteral("Принтер недоступен.") };
    m_printing = true;
    m_view->print(&printer);
    return {};
}

} // namespace nivaro
