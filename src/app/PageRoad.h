#pragma once

#include "integration/BodyWriteScript.h"
#include "loading/PageIntegrationSink.h"
#include "loading/ShownPageIntegration.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QWebEngineView;
class QWidget;

namespace nivaro {

class BoardSelection;
class LoadingView;
class PageLoader;
class PagePreview;
class PagePreviewView;
class PageVersions;
class WebEngineBrowser;

// A board page's road from Open to the painted page, and the one place
// that puts it together, in the order a page travels it:
//  1. `PageLoader` — the load's state machine: Open, the browser's events,
//     the splash box's notice, the hand-off of the page;
//  2. `WebEngineBrowser` — the engine: navigation, its events, the page's
//     markup read back, the rewrite written in;
//  3. `ShownPageIntegration` — the hand-off's rewrite on a worker: parse,
//     the board's rule, the ads' marks, the write-back scripts;
//  4. `WebEngineBrowser` again — the rewrite written into the page, the
//     body it replaced kept in `PageVersions` (the page as sent and as
//     rewritten, which the window switches between);
//  meanwhile `PagePreview` and `PagePreviewView` show the ads of a page
//  still downloading.
// The window gives it the widgets the page is shown in and gathers the
// road's notices; the ads' marks come from the digest's side (setAdMarks).
class PageRoad : public QObject
{
    Q_OBJECT
public:
    struct WindowParts
    {
        QWidget& window; // the preview's view stands in it
        QWebEngineView& page;
        QPlainTextEdit& splash; // the waiting notice the preview stands over
    };
    PageRoad(WindowParts parts, LoadingView& view, const BoardSelection& boards, QObject* parent = nullptr);
    ~PageRoad() override;

    PageLoader& loader() { return *m_loader; }
    WebEngineBrowser& browser() { return *m_browser; }
    ShownPageIntegration& integration() { return *m_integration; }
    PageVersions& versions() { return *m_versions; }
    PagePreview& preview() { return *m_preview; }
    PagePreviewView& previewView() { return *m_previewView; }

    // The ads of a rewritten board page: `marking` is asked for when the
    // page of load `generation` at `address` is handed over and runs with the
    // rewrite, off this thread (null: the body as the rule wrote it);
    // `rewritten` takes the rule's body back on this thread and gives the
    // page's rewritten look that the window switches back to.
    struct AdMarks
    {
        ShownPageIntegration::BodyFinishing marking;
        std::function<QString(quint64 generation, const QString& ruleMarkup)> rewritten;
    };
    void setAdMarks(AdMarks marks);

    // Receives every current hand-off instead of the rewrite; null restores
    // the road's own fallback, which only marks the page as integrated.
    void setIntegrationSink(PageIntegrationSink* sink);

    // Writes a body back to the page shown for `generation`; the body it
    // replaces is kept as the page's original look.
    void writeBody(quint64 generation, const PageBody& body);

    // Before the window goes: no more page events reach the loader.
    void detach();

private:
    void buildRewrite();
    void buildPreview(const WindowParts& parts);
    void writePreparedBody(quint64 generation, const BodyWriteScripts& scripts, std::function<void(bool)> shown,
        std::function<void(bool)> whole);

    class MarkIntegrated;

    const BoardSelection& m_boards;
    WebEngineBrowser* m_browser = nullptr;
    PageLoader* m_loader = nullptr;
    PageVersions* m_versions = nullptr;
    ShownPageIntegration* m_integration = nullptr;
    std::unique_ptr<PageIntegrationSink> m_ownSink;
    AdMarks m_marks;
    PagePreview* m_preview = nullptr;
    PagePreviewView* m_previewView = nullptr;
    // Where the user had scrolled the preview of the load that just ended.
    struct PreviewScroll
    {
        quint64 generation = 0;
        int y = 0;
    } m_previewScroll;
};

} // namespace nivaro
