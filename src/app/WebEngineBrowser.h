#pragma once

#include "integration/BodyWriteScript.h"
#include "loading/PageBrowser.h"
#include "loading/PagePreview.h"
#include "loading/RendererWatchdog.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class QWebEngineView;
class QWebEngineLoadingInfo;

namespace nivaro {

class PageLoader;

// The embedded browser as page loading sees it: turns the view's load
// signals into the loader's browser events and answers page requests with
// one asynchronous script call each.
//
// The start of a load (loadingChanged, LoadStartedStatus) is the download
// begin, loadProgress a progress report out of 100, and the end of a load
// (successful or stopped) progress -1 followed by the top-level document's
// completion; a navigation to a link of no web page (mailto:, …), which the
// engine ends at once, is none of these. A load that fails shows the
// program's own error page instead of the browser's, which page integration
// then recognises by its text.
//
// Every top-level document starts covered (its root undisplayed, see
// coverScript) until page loading reveals it or a write-back replaces its
// body. The page runs in a renderer process that cannot be interrupted: when
// a load, a Stop or a script call gets no answer within the answer limit, the
// renderer is ended, the program's error page is shown and page loading is
// told, so that the next Open starts afresh.
class WebEngineBrowser : public QObject, public PageBrowser
{
    Q_OBJECT
public:
    explicit WebEngineBrowser(QWebEngineView* view, QObject* parent = nullptr);

    void setLoader(PageLoader* loader);

    [[nodiscard]] std::optional<BrowserError> navigate(const QString& address) override;
    void stop() override;
    void goBack() override;
    std::optional<bool> busy() const override;
    void requestPage(quint64 generation) override;
    // Scrolls the shown page to `y` pixels from its top (as far as it reaches).
    void scrollTo(int y);
    // What the page holds so far, for its preview while it downloads; with a
    // `limit`, the first `limit` characters of its markup.
    void readPrefix(qsizetype limit, std::function<void(std::optional<PagePreview::Prefix>)> done);
    quint64 pageWindow() const override { return m_pageWindow; }
    void revealPage() override;

    // Receives the body as the write found it: inner markup and attributes.
    using ReplacedBody = std::function<void(const PageBody& before)>;

    // Replaces the shown page's body markup and writes `body`'s attributes,
    // in one script call; dropped when the load of `generation` is no
    // longer the current one. With `replaced`, the body as it stood before
    // the write is read in the same call and handed there, unless the load
    // has changed by the time the answer arrives.
    void writeBody(quint64 generation, const PageBody& body, BodyAttributeWrite how = BodyAttributeWrite::Set,
        ReplacedBody replaced = {});
    // The same with scripts made by bodyWriteScripts (with the body read
    // before): the first, then each of the rest once the page has answered
    // the one before (so that it lays out and paints between them), as long
    // as the load of `generation` is the current one. `shown` follows the
    // page's answer to the first, with false when the write was dropped or
    // found no body; after a true one, `whole` follows the last piece's
    // answer, with false when the pieces stopped short. The body the write
    // replaced is read once the rest is in.
    void writePreparedBody(quint64 generation, const BodyWriteScripts& scripts, ReplacedBody replaced,
        std::function<void(bool)> shown = {}, std::function<void(bool)> whole = {});

    // How long the renderer may go without answering while it works on a
    // load (the page's own parse and scripts, its snapshot, the write-back,
    // the layout of the page shown) before it is taken for stuck and ended:
    // as long as a plain browser would be left to show a page. A renderer
    // that answers now and then is working, and is never ended for it.
    void setAnswerLimit(std::chrono::milliseconds limit) { m_watchdog.setAnswerLimit(limit); }
    // How long a Stop may go unanswered: the user asked for it.
    void setStopLimit(std::chrono::milliseconds limit) { m_watchdog.setStopLimit(limit); }
    // Whether documents start covered (on by default); off, every page is
    // laid out as it loads, as in a plain browser.
    void setCoverPages(bool cover);
    // How many times the renderer has been ended for not answering.
    int renderersEnded() const { return m_renderersEnded; }

    static QString errorPageHtml(const QUrl& failedUrl, const QString& reason);
    // Why a load failed, in the words of the error page: the HTTP status
    // for an error answer of the server, else the browser's error text.
    static QString failureReason(const QWebEngineLoadingInfo& info);
    // An answer the page cannot be shown from: a failed load, the browser's
    // own error page, or an HTTP error status (400 and above).
    static bool isFailure(const QWebEngineLoadingInfo& info);

    // The shown page is the program's error page, since when and why.
    bool showsErrorPage() const { return !m_errorReason.isEmpty(); }
    QString errorPageReason() const { return m_errorReason; }

Q_SIGNALS:
    // The program's error page has been put in place of a failed load.
    void errorPageShown();

private:
    // Runs `script` in the program's script world; the answer is awaited by
    // the watchdog.
    void runScript(const QString& script, std::function<void(const QVariant&)> answer = {});
    // What is read of a page besides its address and markup: whether it is
    // laid out in quirks mode, and when its navigation began (ms since the
    // epoch).
    struct PageFacts
    {
        bool quirks = false;
        qint64 startedMs = 0;
    };
    // Reads the page's address, its document's markup (null when it could
    // not be read whole) and those facts; with a `limit`, as readPrefix.
    void readPage(qsizetype limit,
        std::function<void(const QString& address, const std::optional<QString>& markup, const PageFacts& facts)> done);
    // Reads a text the page keeps (see storedTextStatements) in pieces and
    // hands it to `done`; null when it could not be read whole.
    void readStoredText(const QVariant& stored, std::function<void(const std::optional<QString>&)> done);
    // Sends the pieces of a body write from `next` on, one after the other's answer.
    void writeBodyPieces(quint64 generation, quint64 id, std::shared_ptr<const QStringList> pieces, qsizetype next,
        std::function<void(bool)> whole);
    // Asks the page until the first piece is painted (or `until` passes),
    // then sends the rest.
    void awaitFirstPaint(quint64 generation, quint64 id, std::shared_ptr<const QStringList> pieces,
        std::function<void(bool)> whole, QDeadlineTimer until);
    void sendBodyPiece(quint64 generation, quint64 id, std::shared_ptr<const QStringList> pieces, qsizetype next,
        std::function<void(bool)> whole);
    // Starts the Open that waited for a Stop to be answered; false when none waits.
    bool startNavigationAfterStop();
    void endUnansweringRenderer();
    void onRendererTerminated();
    void onLoadStarted();
    void onLoadProgress(int progress);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);

    QPointer<QWebEngineView> m_view;
    PageLoader* m_loader = nullptr;
    bool m_running = false;
    bool m_showingErrorPage = false;
    QString m_errorReason;
    quint64 m_pageWindow = 0;
    RendererWatchdog m_watchdog;
    // The next reveal is of a page past its time limit: its layout is awaited.
    bool m_watchReveal = false;
    int m_renderersEnded = 0;
    bool m_endingRenderer = false;
    // An Open given while a Stop was still unanswered.
    QUrl m_navigationAfterStop;
    // The user's next page while the shown one is asked whether it answers.
    QUrl m_probedUrl;
    quint64 m_openProbe = 0;
    // Whether something asked of the renderer was unanswered when the load began.
    bool m_busyAtLoadStart = false;
    bool m_retried = false;
    bool m_retryPending = false;
    QUrl m_loadUrl;
};

} // namespace nivaro
