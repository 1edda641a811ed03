/*
 * Times Chromium setting and reading back innerHTML in a page without a view, turning the page's
 * asynchronous calls into blocking ones with local event loops. The constructor loads an empty
 * document and records whether that worked; a measurement then parks the markup in a window
 * property, times repeated scripts against it and removes it. One instance, made on demand, is
 * shared through chromium() until releaseChromium() destroys it.
 */
#include "common/ChromiumInnerHtml.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <algorithm>
#include <vector>

namespace nivaro::bench {

namespace {

// Runs `script` in the page and waits for its result.
QVariant run(QWebEnginePage& page, const QString& script)
{
    QEventLoop loop;
    QVariant result;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        loop.quit();
    });
    // Bounds the wait at two minutes; the result then stays an invalid QVariant, which the
    // measuring calls read as failure.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return result;
}

} // namespace

ChromiumInnerHtml::ChromiumInnerHtml()
    : m_page(std::make_unique<QWebEnginePage>())
{
    QEventLoop loop;
    QObject::connect(m_page.get(), &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        m_loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    m_page->setHtml(QStringLiteral("<!DOCTYPE html><html><head></head><body></body></html>"));
    loop.exec();
}

ChromiumInnerHtml::~ChromiumInnerHtml() = default;

double ChromiumInnerHtml::setAndSerialiseSeconds(const QString& markup, int runs)
{
    if (!m_loaded)
        return -1;
    // The markup goes over once, as a JSON string literal.
    const QByteArray literal = QJsonDocument(QJsonArray { markup }).toJson(QJsonDocument::Compact);
    // The literal is an array because a QJsonDocument holds no bare string; [0] takes the markup
    // out again, and ending on its length keeps the reply a small number.
    if (!run(*m_page,
            QStringLiteral("window.nivaroMarkup = %1[0]; window.nivaroMarkup.length").arg(QString::fromUtf8(literal)))
             .isValid())
        return -1;
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const QVariant ms = run(*m_page,
            QStringLiteral("(() => { const body = document.body; const start = performance.now();"
                           " body.innerHTML = window.nivaroMarkup; const out = body.innerHTML;"
                           " const time = performance.now() - start; body.innerHTML = '';"
                           " return out.length > 0 ? time : -1; })()"));
        // One failed run voids the whole measurement; the script also answers -1 when the body
        // serialises to nothing.
        if (!ms.isValid() || ms.toDouble() < 0)
            return -1;
        seconds.push_back(ms.toDouble() / 1000);
    }
    run(*m_page, QStringLiteral("delete window.nivaroMarkup; 0"));
    std::sort(seconds.begin(), seconds.end());
    // The middle of the sorted times: 5 runs give index 2. `runs` must be at least 1.
    return seconds[seconds.size() / 2];
}

namespace {

std::unique_ptr<ChromiumInnerHtml>& instance()
{
    static std::unique_ptr<ChromiumInnerHtml> made;
    return made;
}

} // namespace

ChromiumInnerHtml& chromium()
{
    if (!instance())
        instance() = std::make_unique<ChromiumInnerHtml>();
    return *instance();
}

void releaseChromium()
{
    instance().reset();
}

} // namespace nivaro::bench
