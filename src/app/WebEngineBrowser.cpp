#include "app/WebEngineBrowser.h"

#include "app/PageLoader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace nivaro {

namespace {

// The page's address and its whole document; an unreadable document or
// body gives the empty markup.
const QString ReadPageScript = QStringLiteral(R"((function () {
  var address = '';
  try { address = String(document.location.href); } catch (e) {}
  try {
    if (!document.documentElement || !document.body)
      return [address, ''];
    return [address, document.documentElement.outerHTML];
  } catch (e) {
    return [address, ''];
  }
})())");

QString jsonString(const QString& text)
{
    // A JSON string literal is a JavaScript string literal.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

WebEngineBrowser::WebEngineBrowser(QWebEngineView* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
    // Chromium's own error page would hide the failure from page integration.
    view->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(view, &QWebEngineView::loadStarted, this, &WebEngineBrowser::onLoadStarted);
    connect(view, &QWebEngineView::loadProgress, this, &WebEngineBrowser::onLoadProgress);
    connect(view->page(), &QWebEnginePage::loadingChanged, this,
            &WebEngineBrowser::onLoadingChanged);
}

std::optional<BrowserError> WebEngineBrowser::navigate(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return BrowserError { -2146697214, QStringLiteral("Invalid URL: ") + address };
    if (!m_view)
        return BrowserError { 91, QStringLiteral("Object variable not set") };
    m_view->setUrl(url);
    return std::nullopt;
}

void WebEngineBrowser::stop()
{
    if (m_view)
        m_view->stop();
}

void WebEngineBrowser::goBack()
{
    if (m_view && m_view->history()->canGoBack())
        m_view->back();
}

std::optional<bool> WebEngineBrowser::busy() const
{
    if (!m_view)
        return std::nullopt;
    return m_running;
}

void WebEngineBrowser::requestPage(quint64 generation)
{
    if (!m_view)
        return;
    QPointer<WebEngineBrowser> self(this);
    m_view->page()->runJavaScript(ReadPageScript, [self, generation](const QVariant& result) {
        if (!self || !self->m_loader)
            return;
        const QVariantList parts = result.toList();
        const QString address = parts.value(0).toString();
        const QString markup = parts.value(1).toString();
        self->m_loader->pageRead(generation, address, markup);
    });
}

void WebEngineBrowser::writeBody(quint64 generation, const QString& markup,
                                 const BodyAttributeList& bodyAttributes, AttributeWrite how,
                                 ReplacedBody replaced)
{
    if (!m_view || !m_loader || generation != m_loader->generation())
        return;
    QString script = QStringLiteral("(function () {\n  var body = document.body;\n"
                                    "  if (!body) return null;\n");
    if (replaced) {
        // Read before anything changes, in the same call: nothing of the
        // page's own can run in between.
        script += QStringLiteral("  var before = { markup: body.innerHTML, attributes: [] };\n"
                                 "  for (var i = 0; i < body.attributes.length; ++i)\n"
                                 "    before.attributes.push([body.attributes[i].name, body.attributes[i].value]);\n");
    } else {
        script += QStringLiteral("  var before = true;\n");
    }
    script += QStringLiteral("  body.innerHTML = %1;\n").arg(jsonString(markup));
    if (how == AttributeWrite::Replace)
        script += QStringLiteral("  var names = body.getAttributeNames();\n"
                                 "  for (var n = 0; n < names.length; ++n) body.removeAttribute(names[n]);\n");
    for (const auto& [name, value] : bodyAttributes)
        script += QStringLiteral("  body.setAttribute(%1, %2);\n")
                      .arg(jsonString(name), jsonString(value));
    script += QStringLiteral("  return before;\n})()");
    if (!replaced) {
        m_view->page()->runJavaScript(script);
        return;
    }
    m_view->page()->runJavaScript(
        script, [self = QPointer<WebEngineBrowser>(this), generation, replaced](const QVariant& answer) {
            // The answer of a load that has been replaced since belongs to no shown page.
            if (!self || !self->m_loader || generation != self->m_loader->generation())
                return;
            const QVariantMap before = answer.toMap();
            if (!before.contains(QStringLiteral("markup")))
                return;
            BodyAttributeList attributes;
            for (const QVariant& pair : before.value(QStringLiteral("attributes")).toList()) {
                const QVariantList nameValue = pair.toList();
                if (nameValue.size() == 2)
                    attributes.append({ nameValue[0].toString(), nameValue[1].toString() });
            }
            replaced(before.value(QStringLiteral("markup")).toString(), attributes);
        });
}

QString WebEngineBrowser::errorPageHtml(const QUrl& failedUrl, const QString& reason)
{
    const QString address = failedUrl.toDisplayString().toHtmlEscaped();
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body><h2>The page cannot be displayed</h2>"
                          "<p>%2</p><p>%3</p></body></html>")
        .arg(address, address, reason.toHtmlEscaped());
}

QString WebEngineBrowser::failureReason(const QWebEngineLoadingInfo& info)
{
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400)
        return QStringLiteral("HTTP %1").arg(info.errorCode());
    return info.errorString();
}

bool WebEngineBrowser::isFailure(const QWebEngineLoadingInfo& info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus || info.isErrorPage())
        return true;
    return info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
        && info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
}

void WebEngineBrowser::onLoadStarted()
{
    // The program's own error page loads too; any other load ends it.
    if (!m_showingErrorPage)
        m_errorReason.clear();
    m_running = true;
    ++m_pageWindow;
    if (m_loader)
        m_loader->DownloadBegin();
}

void WebEngineBrowser::onLoadProgress(int progress)
{
    // The last report of 100 comes with the end of the load, which is
    // handled there.
    if (m_loader && m_running && progress < 100)
        m_loader->ProgressChange(progress, 100);
}

void WebEngineBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_running = false;
        // The error page itself failing must not start over.
        if (isFailure(info) && !m_showingErrorPage && m_view) {
            m_showingErrorPage = true;
            m_errorReason = failureReason(info);
            if (m_errorReason.isEmpty())
                m_errorReason = QStringLiteral("Error during load.");
            m_view->setHtml(errorPageHtml(info.url(), m_errorReason), info.url());
            emit errorPageShown();
            return;
        }
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_running = false;
        break;
    }
    m_showingErrorPage = false;
    if (m_loader) {
        m_loader->ProgressChange(-1, 100);
        m_loader->DocumentComplete(true);
    }
}

} // namespace nivaro
