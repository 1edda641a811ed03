#pragma once

#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEngineView>
#include <memory>

// Loads markup into the view and waits for the load to finish; true when it loaded.
inline bool loadHtmlSync(QWebEngineView& view, const QString& html, int ms = 30000)
{
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    view.setHtml(html);
    if (finished.isEmpty() && !finished.wait(ms))
        return false;
    return finished.first().first().toBool();
}

// Runs `script` in the view's page and waits for its answer with
// `wait(answered)`, which returns once the predicate `answered` holds or it
// gives up; `answered` (when given) tells an answer from giving up.
template <typename Wait>
QVariant evaluateJavaScriptWith(
    QWebEngineView& view, const QString& script, bool* answered, Wait wait, quint32 world = 0 /* the page's own */)
{
    // The answer may come after a time-out: it lands in state of its own.
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    view.page()->runJavaScript(script, world, [answer](const QVariant& r) {
        answer->value = r;
        answer->done = true;
    });
    wait([answer] { return answer->done; });
    if (answered)
        *answered = answer->done;
    return answer->value;
}

// Runs `script` in the view's page and waits up to `ms` for its answer;
// `answered` (when given) tells an answer from a time-out.
inline QVariant evaluateJavaScriptSync(
    QWebEngineView& view, const QString& script, int ms = 20000, bool* answered = nullptr, quint32 world = 0)
{
    return evaluateJavaScriptWith(
        view, script, answered, [ms](const auto& done) { (void)QTest::qWaitFor(done, ms); }, world);
}
