#include "app/WebEngineBrowser.h"

#include "loading/PageLoader.h"
#include "platform/Log.h"
#include "platform/ProcessEnd.h"
#include "view/LinkHandling.h"
#include "view/LoadFailure.h"

#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

namespace nivaro {

namespace {

// The page's address, its document (kept in the page to be read in pieces),
// whether it is laid out in quirks mode and when its navigation began; an
// unreadable document or body gives the empty markup. With a `limit`, only
// the first `limit` characters of the document's markup: the parse that
// reads them ends what they leave open. (The engine writes a document's
// markup out some nine times faster for each character than a walk of its
// elements that stops at the limit: at the sizes a page has while it
// downloads, cutting its whole markup costs less.)
QString readPageScript(qsizetype limit = 0)
{
    static const QString whole = QStringLiteral("document.documentElement.outerHTML");
    const QString markup = limit > 0 ? QStringLiteral("%1.slice(0, %2)").arg(whole).arg(limit) : whole;
    return QStringLiteral(R"((function () {
  var address = '';
  try { address = String(document.location.href); } catch (e) {}
  try {
    if (!document.documentElement || !document.body)
      return [address, null];
)") + storedTextStatements(markup)
        + QStringLiteral(R"(    return [address, stored, document.compatMode === 'BackCompat', performance.timeOrigin];
  } catch (e) {
    return [address, null];
  }
})())");
}

// Characters in one piece of a page-sized text read from the page: a few
// milliseconds of the interface thread each.
constexpr qint64 TextPiece = 256 * 1024;

// How long the window waits before it asks the page again whether the first
// screen of a body written in pieces has been painted: a part of a frame.
constexpr std::chrono::milliseconds PaintWait { 4 };
// How long the rest of a body write waits for the first screen's paint.
constexpr std::chrono::milliseconds PaintWaitLimit { 250 };

// The program's scripts run apart from the page's own.
constexpr quint32 ProgramWorld = QWebEngineScript::ApplicationWorld;

// Asks nothing of the page; its answer shows the renderer is not stuck.
const QString PingScript = QStringLiteral("0");
// How long the page shown asks of the user's next Open: a renderer that has
// not answered by then is stuck in the page's own work, and is ended so that
// the new page loads in a fresh one instead of waiting on it.
constexpr std::chrono::milliseconds OpenProbeLimit { 1500 };

// Answers once the page is laid out: reading the root's size makes the
// renderer lay the page out first.
const QString LayoutProbeScript
    = QStringLiteral("document.documentElement ? document.documentElement.getBoundingClientRect().height : 0");

} // namespace

WebEngineBrowser::WebEngineBrowser(QWebEngineView* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
{
    // Chromium's own error page would hide the failure from page integration.
    view->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    connect(view, &QWebEngineView::loadProgress, this, &WebEngineBrowser::onLoadProgress);
    connect(view->page(), &QWebEnginePage::loadingChanged, this, &WebEngineBrowser::onLoadingChanged);
    connect(view->page(), &QWebEnginePage::renderProcessTerminated, this, &WebEngineBrowser::onRendererTerminated);

    setCoverPages(true);

    m_watchdog.setLoadRunning([this] { return m_running; });
    connect(&m_watchdog, &RendererWatchdog::pingWanted, this, [this] { runScript(PingScript); });
    connect(&m_watchdog, &RendererWatchdog::stuck, this, [this](bool stop, qint64 silentMs) {
        qCDebug(lcWindow) << "renderer ended:" << (stop ? "a Stop" : "the page") << "unanswered for" << silentMs
                          << "ms";
        endUnansweringRenderer();
    });
}

void WebEngineBrowser::runScript(const QString& script, std::function<void(const QVariant&)> answer)
{
    if (!m_view)
        return;
    // Only a load (running, or ending with its page's rewrite) waits on the
    // renderer; once it has ended the renderer may take its time laying out
    // a big page, and an answer then is not watched.
    const bool watched = m_running || (m_loader && m_loader->Loading());
    if (watched)
        m_watchdog.await();
    m_view->page()->runJavaScript(script, ProgramWorld,
        [self = QPointer<WebEngineBrowser>(this), answer = std::move(answer), watched](const QVariant& result) {
            if (!self)
                return;
            if (watched)
                self->m_watchdog.answered();
            if (answer)
                answer(result);
        });
}

void WebEngineBrowser::endUnansweringRenderer()
{
    m_watchdog.reset();
    if (!m_view)
        return;
    const qint64 pid = m_view->page()->renderProcessPid();
    if (pid <= 0) {
        startNavigationAfterStop();
        return;
    }
    ++m_renderersEnded;
    m_endingRenderer = true;
    // The renderer is this program's own child; it cannot be asked to stop
    // in the middle of its work, so it is ended. The browser engine learns
    // of its end once it has freed its memory, which is given back at once
    // (a gigabyte for a big page, seconds on a busy machine otherwise).
    endProcessNow(pid);
}

void WebEngineBrowser::onRendererTerminated()
{
    // Whatever the renderer was asked will not be answered now.
    const bool wasEnded = std::exchange(m_endingRenderer, false);
    // A renderer that owed an answer when the latest load began and gave
    // none since was still stuck on the page before: that load is the
    // user's, and it starts again, once, in the fresh renderer. One that owed
    // nothing and then went quiet is stuck on the new page itself.
    const bool retry = wasEnded && m_running && m_busyAtLoadStart && !m_watchdog.answeredSinceLoadBegan() && !m_retried
        && m_loadUrl.isValid();
    m_retried = retry;
    m_watchdog.reset();
    m_running = false;
    // A renderer that never answered a Stop held up the user's next Open,
    // which starts in the fresh renderer.
    if (startNavigationAfterStop())
        return;
    if (m_loader && !retry)
        m_loader->browserFailed();
    if (retry && m_view) {
        // The ended load's failure is not the user's page failing.
        m_retryPending = true;
        m_view->setUrl(m_loadUrl);
        return;
    }
    // The program's error page, in a new renderer: the next Open starts afresh.
    if (m_view) {
        m_showingErrorPage = true;
        const QUrl url = m_view->url();
        m_errorReason = (wasEnded ? RendererNotAnsweringReason : RendererEndedReason).toString();
        m_view->setHtml(errorPageHtml(url, m_errorReason), url);
        emit errorPageShown();
    }
}

void WebEngineBrowser::setCoverPages(bool cover)
{
    if (!m_view)
        return;
    QWebEngineScriptCollection& scripts = m_view->page()->scripts();
    const QString name = QStringLiteral("nivaro-cover");
    for (const QWebEngineScript& script : scripts.find(name))
        scripts.remove(script);
    if (!cover)
        return;
    // A page the splash box covers is neither laid out nor painted until it
    // is revealed or rewritten: only the rewritten page is laid out.
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(coverScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(ProgramWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

void WebEngineBrowser::setLoader(PageLoader* loader)
{
    if (m_loader)
        disconnect(m_loader, nullptr, this, nullptr);
    m_loader = loader;
    if (loader)
        connect(loader, &PageLoader::timeLimitPassed, this, [this] { m_watchReveal = true; });
}

void WebEngineBrowser::revealPage()
{
    if (!m_view)
        return;
    m_view->page()->runJavaScript(revealScript(), ProgramWorld);
    // A page rewritten in time is laid out as long as it takes: that is the
    // work the renderer was asked for. One past its time limit (a 50 MB
    // table) is laid out as a plain browser would lay it out: within the
    // answer limit, or the renderer is stuck on it.
    if (!std::exchange(m_watchReveal, false))
        return;
    const quint64 probe = m_watchdog.awaitLayout();
    m_view->page()->runJavaScript(
        LayoutProbeScript, ProgramWorld, [self = QPointer<WebEngineBrowser>(this), probe](const QVariant&) {
            if (self)
                self->m_watchdog.layoutDone(probe);
        });
}

std::optional<BrowserError> WebEngineBrowser::navigate(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return BrowserError { -2146697214, QStringLiteral("Invalid URL: ") + address };
    if (!m_view)
        return BrowserError { 91, QStringLiteral("Object variable not set") };
    m_retried = false;
    // A stopped load whose end the renderer has not reported yet would end
    // the new one with it: the new one starts once the old has ended.
    if (m_watchdog.stopAwaited()) {
        m_navigationAfterStop = url;
        return std::nullopt;
    }
    // The page shown is asked first whether its renderer still answers: one
    // busy in the page's own script would hold the new page up for seconds
    // and then fail it. So is a load under way whose renderer owes an answer
    // (it is busy with the page, or stuck in it): the user asked for
    // another page, not to wait for this one.
    if ((!m_running || m_watchdog.owesAnswer()) && !m_showingErrorPage && !m_endingRenderer
        && m_view->page()->renderProcessPid() > 0) {
        const quint64 probe = ++m_openProbe;
        m_probedUrl = url;
        m_view->page()->runJavaScript(
            PingScript, ProgramWorld, [self = QPointer<WebEngineBrowser>(this), probe](const QVariant&) {
                if (self && self->m_openProbe == probe && !self->m_probedUrl.isEmpty() && self->m_view)
                    self->m_view->setUrl(std::exchange(self->m_probedUrl, QUrl()));
            });
        QTimer::singleShot(OpenProbeLimit, this, [this, probe] {
            if (m_openProbe != probe || m_probedUrl.isEmpty())
                return;
            // Ended now; the new page starts in the fresh renderer.
            m_navigationAfterStop = std::exchange(m_probedUrl, QUrl());
            endUnansweringRenderer();
        });
        return std::nullopt;
    }
    m_view->setUrl(url);
    return std::nullopt;
}

bool WebEngineBrowser::startNavigationAfterStop()
{
    if (m_navigationAfterStop.isEmpty() || !m_view)
        return false;
    m_running = false;
    m_showingErrorPage = false;
    m_view->setUrl(std::exchange(m_navigationAfterStop, QUrl()));
    return true;
}

void WebEngineBrowser::stop()
{
    if (!m_view)
        return;
    // A page still to be opened after the probe of the shown one is not.
    m_probedUrl.clear();
    ++m_openProbe;
    // A stopped load answers with its end; a renderer too busy to end it is
    // caught by the watchdog.
    if (m_running)
        m_watchdog.awaitStop();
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
    QPointer<WebEngineBrowser> self(this);
    readPage(0, [self, generation](const QString& address, const std::optional<QString>& markup, const PageFacts&) {
        if (self && self->m_loader)
            self->m_loader->pageRead(generation, address, markup.value_or(QString()));
    });
}

void WebEngineBrowser::scrollTo(int y)
{
    runScript(QStringLiteral("window.scrollTo(0, %1); true").arg(y));
}

void WebEngineBrowser::readPrefix(qsizetype limit, std::function<void(std::optional<PagePreview::Prefix>)> done)
{
    readPage(limit,
        [done = std::move(done)](const QString& address, const std::optional<QString>& markup, const PageFacts& facts) {
            if (!markup || markup->isEmpty())
                done(std::nullopt);
            else
                done(PagePreview::Prefix { address, *markup, facts.quirks, facts.startedMs });
        });
}

void WebEngineBrowser::readPage(qsizetype limit,
    std::function<void(const QString& address, const std::optional<QString>& markup, const PageFacts& facts)> done)
{
    if (!m_view)
        return;
    QPointer<WebEngineBrowser> self(this);
    runScript(readPageScript(limit), [self, done = std::move(done)](const QVariant& result) mutable {
        if (!self)
            return;
        const QVariantList parts = result.toList();
        const QString address = parts.value(0).toString();
        const PageFacts facts { parts.value(2).toBool(), qint64(parts.value(3).toDouble()) };
        self->readStoredText(
            parts.value(1), [address, facts, done = std::move(done)](const std::optional<QString>& markup) {
                done(address, markup, facts);
            });
    });
}

void WebEngineBrowser::readStoredText(const QVariant& stored, std::function<void(const std::optional<QString>&)> done)
{
    const QVariantMap text = stored.toMap();
    bool known = false;
    const qint64 key = text.value(QStringLiteral("key")).toLongLong(&known);
    // A text the page makes only now: its length first.
    if (known && text.value(QStringLiteral("later")).toBool()) {
        runScript(storedTextLengthScript(key),
            [self = QPointer<WebEngineBrowser>(this), key, done = std::move(done)](const QVariant& length) mutable {
                if (!self)
                    return;
                if (length.isNull()) {
                    done(std::nullopt);
                    return;
                }
                self->readStoredText(
                    QVariantMap { { QStringLiteral("key"), key }, { QStringLiteral("length"), length.toLongLong() } },
                    std::move(done));
            });
        return;
    }
    const qint64 length = text.value(QStringLiteral("length")).toLongLong();
    if (!known || length <= 0) {
        if (known)
            runScript(storedTextPieceScript(key, 0, 0, true));
        done(known ? std::optional<QString>(QString()) : std::nullopt);
        return;
    }
    // The pieces are asked for at once and answered in order, each its own
    // event: the window goes on between them.
    struct Reading
    {
        QString text;
        bool failed = false;
    };
    auto reading = std::make_shared<Reading>();
    reading->text.reserve(length + 1);
    for (qint64 from = 0; from < length; from += TextPiece) {
        const bool last = from + TextPiece >= length;
        runScript(storedTextPieceScript(key, from, TextPiece, last), [reading, last, done](const QVariant& piece) {
            if (piece.typeId() != QMetaType::QString)
                reading->failed = true;
            else if (!reading->failed)
                reading->text += piece.toString();
            if (last)
                done(reading->failed ? std::nullopt : std::optional<QString>(std::exchange(reading->text, QString())));
        });
    }
}

void WebEngineBrowser::writeBody(
    quint64 generation, const PageBody& body, BodyAttributeWrite how, ReplacedBody replaced)
{
    if (!m_view || !m_loader || generation != m_loader->generation())
        return;
    writePreparedBody(
        generation, BodyWriteScripts { bodyWriteScript(body, how, bool(replaced)), {} }, std::move(replaced));
}

void WebEngineBrowser::writePreparedBody(quint64 generation, const BodyWriteScripts& scripts, ReplacedBody replaced,
    std::function<void(bool)> shown, std::function<void(bool)> whole)
{
    if (!m_view || !m_loader || generation != m_loader->generation()) {
        if (shown)
            shown(false);
        return;
    }
    auto rest = std::make_shared<const QStringList>(scripts.rest);
    runScript(scripts.first,
        [self = QPointer<WebEngineBrowser>(this), generation, replaced, shown, whole, rest, id = scripts.id](
            const QVariant& answer) {
            // The answer of a load that has been replaced since belongs to no shown page.
            const bool current = self && self->m_loader && generation == self->m_loader->generation();
            const bool written = current && !answer.isNull();
            if (shown)
                shown(written);
            const QVariantMap before = answer.toMap();
            if (!self || !before.contains(QStringLiteral("text")))
                return;
            PageBody body;
            for (const QVariant& pair : before.value(QStringLiteral("attributes")).toList()) {
                const QVariantList nameValue = pair.toList();
                if (nameValue.size() == 2)
                    body.attributes.append({ nameValue[0].toString(), nameValue[1].toString() });
            }
            // The markup the write replaced follows in pieces, once the rest of
            // the new body is in and the load has ended: the renderer may lay out
            // a big page first, which the watchdog must not take for a stuck one.
            // It is read even when no longer wanted, since the page forgets it
            // with the last piece.
            auto readOriginal = [self, generation, replaced, body = std::move(body),
                                    stored = before.value(QStringLiteral("text"))]() mutable {
                if (!self)
                    return;
                self->readStoredText(stored,
                    [self, generation, replaced, body = std::move(body)](const std::optional<QString>& markup) mutable {
                        if (!self || !self->m_loader || generation != self->m_loader->generation() || !replaced
                            || !markup)
                            return;
                        body.markup = *markup;
                        replaced(body);
                    });
            };
            if (!written) {
                readOriginal();
                return;
            }
            self->writeBodyPieces(
                generation, id, rest, 0, [whole, readOriginal = std::move(readOriginal)](bool complete) mutable {
                    if (whole)
                        whole(complete);
                    readOriginal();
                });
        });
}

void WebEngineBrowser::writeBodyPieces(quint64 generation, quint64 id, std::shared_ptr<const QStringList> pieces,
    qsizetype next, std::function<void(bool)> whole)
{
    if (next >= pieces->size()) {
        whole(true);
        return;
    }
    // A later load's page takes none of them.
    if (!m_view || !m_loader || generation != m_loader->generation()) {
        whole(false);
        return;
    }
    // The first screen is painted before the rest is laid out, or the rest
    // holds up its paint: until then the page is asked again in a moment,
    // for a while at most (a page that paints nothing would never take it).
    if (next == 0) {
        awaitFirstPaint(generation, id, std::move(pieces), std::move(whole), QDeadlineTimer(PaintWaitLimit));
        return;
    }
    sendBodyPiece(generation, id, std::move(pieces), next, std::move(whole));
}

void WebEngineBrowser::awaitFirstPaint(quint64 generation, quint64 id, std::shared_ptr<const QStringList> pieces,
    std::function<void(bool)> whole, QDeadlineTimer until)
{
    if (!m_view || !m_loader || generation != m_loader->generation()) {
        whole(false);
        return;
    }
    runScript(firstPiecePaintedScript(id),
        [self = QPointer<WebEngineBrowser>(this), generation, id, pieces, whole = std::move(whole), until](
            const QVariant& painted) mutable {
            if (!self)
                return;
            if (painted.isNull()) {
                whole(false);
                return;
            }
            if (painted.toBool() || until.hasExpired()) {
                self->sendBodyPiece(generation, id, std::move(pieces), 0, std::move(whole));
                return;
            }
            QTimer::singleShot(
                PaintWait, self, [self, generation, id, pieces, whole = std::move(whole), until]() mutable {
                    if (self)
                        self->awaitFirstPaint(generation, id, std::move(pieces), std::move(whole), until);
                });
        });
}

void WebEngineBrowser::sendBodyPiece(quint64 generation, quint64 id, std::shared_ptr<const QStringList> pieces,
    qsizetype next, std::function<void(bool)> whole)
{
    if (!m_view || !m_loader || generation != m_loader->generation()) {
        whole(false);
        return;
    }
    runScript(pieces->at(next),
        [self = QPointer<WebEngineBrowser>(this), generation, id, pieces, next, whole = std::move(whole)](
            const QVariant& answer) mutable {
            if (!self)
                return;
            if (!answer.toBool()) {
                whole(false);
                return;
            }
            self->writeBodyPieces(generation, id, std::move(pieces), next + 1, std::move(whole));
        });
}

QString WebEngineBrowser::errorPageHtml(const QUrl& failedUrl, const QString& reason)
{
    return errorPageMarkup(failedUrl, reason);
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
    m_watchReveal = false;
    m_busyAtLoadStart = m_watchdog.busy();
    m_watchdog.loadBegan();
    ++m_pageWindow;
    if (m_view && !m_showingErrorPage)
        m_loadUrl = m_view->url();
    // The renderer is asked now and then whether it still answers.
    m_watchdog.watch();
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
    // A link to no web page (mailto:, …) starts a navigation that the engine
    // ends at once, handing the link on or dropping it (ExternalLinks): the
    // shown page stays, and page loading hears nothing of it. Hence a load
    // begins here, where its address is known, not with the view's loadStarted.
    if (linkHandling(info.url()) != LinkHandling::Browser)
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        onLoadStarted();
        return;
    default:
        break;
    }
    // A Stop is answered by the end of the load, however it ended.
    if (m_watchdog.takeStop()) {
        // Page loading ended the stopped load already and has begun the
        // next one, which starts now.
        if (startNavigationAfterStop())
            return;
    }
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // The load that a renderer ended for a retry is not the user's.
        if (std::exchange(m_retryPending, false))
            return;
        [[fallthrough]];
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
        m_loader->DocumentComplete(PageLoader::Completed::TopLevel);
    }
}

} // namespace nivaro
