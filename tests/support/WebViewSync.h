#pragma once

#include <QSignalSpy>
#include <QWebEngineView>

// Loads markup into the view and waits for the load to finish; true when it loaded.
inline bool loadHtmlSync(QWebEngineView& view, const QString& html, int ms = 30000)
{
    QSignalSpy finished(&view, &QWebEngineView::loadFinished);
    view.setHtml(html);
    if (finished.isEmpty() && !finished.wait(ms))
        return false;
    return finished.first().first().toBool();
}
