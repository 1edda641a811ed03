#include "loading/PageLoader.h"

#include "catalogue/BoardSelection.h"
#include "loading/PageIntegrationSink.h"
#include "platform/Log.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace nivaro {

PageIntegrationSink::~PageIntegrationSink() = default;
bool PageIntegrationSink::integrating(quint64) const
{
    return false;
}
PageBrowser::~PageBrowser() = default;
LoadingView::~LoadingView() = default;

namespace {
const QString ObjectMarker = QStringLiteral("[object]");
}

PageLoader::PageLoader(PageBrowser& browser, LoadingView& view, const BoardSelection& boards, QObject* parent)
    : QObject(parent)
    , m_browser(browser)
    , m_view(view)
    , m_boards(boards)
{
    m_limitTimer.setSingleShot(true);
    connect(&m_limitTimer, &QTimer::timeout, this, &PageLoader::onTimeLimit);
}

void PageLoader::setLoading(bool loading)
{
    m_ending = false;
    m_limitTimer.stop();
    if (loading) {
        // 1.-8. Waiting notice, empty bar, re-check timer on.
        m_loading = true;
        m_view.setHourglass(true);
        m_view.processPendingEvents();
        m_pageIntegrated = false;
        m_view.setSplashText(WaitingText);
        m_view.setSplashVisible(true);
        m_view.setProgressWidth(0);
        m_view.setProgressVisible(true);
        m_view.setRecheckTimerEnabled(true);
    } else {
        // 1.-6. Everything of the loading state goes, whatever the splash box holds.
        m_loading = false;
        m_view.setHourglass(false);
        m_view.processPendingEvents();
        m_view.setSplashVisible(false);
        // What the splash box covered is shown from now on.
        m_browser.revealPage();
        m_view.setProgressWidth(0);
        m_view.setProgressVisible(false);
        m_view.setRecheckTimerEnabled(false);
    }
    Q_EMIT loadingChanged(loading);
}

void PageLoader::setLoadFailed(bool failed)
{
    if (!failed)
        return;
    m_view.setSplashText(LoadFailedText);
    m_view.setSplashVisible(true);
}

QString PageLoader::splashText() const
{
    return m_view.splashText();
}

void PageLoader::setSplashText(const QString& text)
{
    m_view.setSplashText(text);
}

void PageLoader::Open()
{
    OpenAddress(m_boards.SelectedBoardURL());
}

void PageLoader::OpenAddress(const QString& address)
{
    // 1. No toolbar button keeps the focus.
    m_view.focusToolbar();
    // 2. A hidden or unselected slot has no address: nothing to open.
    if (address.isEmpty())
        return;
    // 3. The options panel closes before the download begins.
    m_view.closeOptions();
    // 4.-5. A navigation refused at once is shown with its number and text.
    if (const std::optional<BrowserError> error = m_browser.navigate(address)) {
        setLoadFailed(true);
        setSplashText(QString::number(error->number) + QLatin1Char(':') + error->description);
        m_browser.stop();
        setLoading(false);
    }
}

void PageLoader::Back()
{
    m_view.focusToolbar();
    m_browser.goBack();
}

void PageLoader::Stop()
{
    // 1.-5. The page is handed off as far as it came, then the load ends
    // with the failure notice.
    m_view.focusToolbar();
    m_browser.stop();
    arrived();
    handOff();
    setLoadFailed(true);
    setLoading(false);
}

void PageLoader::DownloadBegin()
{
    if (m_starting)
        return;
    // A new download: answers to hand-offs of earlier ones are stale.
    ++m_generation;
    m_arrived = false;
    m_workStarted = false;
    m_beganAt = std::chrono::steady_clock::now();
    m_beganAtMs = QDateTime::currentMSecsSinceEpoch();
    qCDebug(lcLoading) << "load" << m_generation << "began";
    setLoading(true);
}

std::optional<int> PageLoader::progressWidth(std::int32_t progress, std::int32_t progressMax, int fullWidth)
{
    // The hundredfold progress is a 32-bit product; when it does not fit,
    // the bar is set to 0.
    const qint64 hundredfold = qint64(progress) * 100;
    if (hundredfold > std::numeric_limits<std::int32_t>::max()
        || hundredfold < std::numeric_limits<std::int32_t>::min())
        return 0;
    const double width = double(hundredfold) / progressMax * fullWidth / 100.0;
    // A negative width cannot be applied; a progress above its maximum
    // gives a bar wider than the full width, up to what an int holds.
    if (width < 0)
        return std::nullopt;
    if (width >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(std::lround(width));
}

void PageLoader::ProgressChange(std::int32_t progress, std::int32_t progressMax)
{
    // 1. Ignored during start-up, and when there is no maximum.
    if (m_starting || progressMax == 0)
        return;
    // 3. The full bar keeps equal margins on both sides.
    const int full = m_view.statusInnerWidth() - 2 * m_view.progressLeft();
    // 4. The download is over.
    if (progress == -1) {
        handOffAndEnd();
        return;
    }
    // 5. Widen the bar.
    if (const std::optional<int> width = progressWidth(progress, progressMax, full))
        m_view.setProgressWidth(*width);
}

void PageLoader::DocumentComplete(Completed what)
{
    if (m_starting)
        return;
    // 3. The first completion during a load ends it; a frame's as well.
    //    A load whose end is under way is not handed off again.
    if (m_loading && !m_ending)
        handOffAndEnd();
    // 4. Only the whole page's completion replaces the page window.
    if (what == Completed::TopLevel)
        m_win = m_browser.pageWindow();
}

void PageLoader::RecheckPage()
{
    // 1. Page integration lets events run, so a tick can arrive inside an
    // earlier tick.
    if (m_rechecking || m_ending)
        return;
    m_rechecking = true;
    // 3. Only an idle browser has a page worth reading.
    const std::optional<bool> busy = m_browser.busy();
    if (busy.has_value() && !*busy)
        handOff();
    else if (busy.value_or(false) && m_loading && !m_arrived)
        Q_EMIT stillLoading(m_generation);
    m_rechecking = false;
}

void PageLoader::handOff()
{
    // 1. The page's markup is read asynchronously; pageRead continues.
    m_browser.requestPage(m_generation);
}

void PageLoader::arrived()
{
    if (m_arrived)
        return;
    m_arrived = true;
    qCDebug(lcLoading) << "load" << m_generation << "arrived after" << msSinceBegin() << "ms";
    Q_EMIT pageArrived(m_generation);
}

void PageLoader::workStarted()
{
    if (m_workStarted)
        return;
    m_workStarted = true;
    m_workStartedAt = std::chrono::steady_clock::now();
    if (m_ending)
        startLimitTimer();
}

void PageLoader::startLimitTimer()
{
    if (m_workStarted && !m_limitTimer.isActive())
        m_limitTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(deadline().remainingTimeAsDuration()));
}

QDeadlineTimer PageLoader::deadline() const
{
    if (!m_workStarted)
        return QDeadlineTimer(QDeadlineTimer::Forever);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        m_workStartedAt + m_timeLimit - std::chrono::steady_clock::now());
    return QDeadlineTimer(std::max(left, std::chrono::milliseconds(0)));
}

qint64 PageLoader::msSinceBegin() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_beganAt).count();
}

void PageLoader::rewrittenInTime(quint64 generation)
{
    if (generation == m_generation)
        m_limitTimer.stop();
}

void PageLoader::timeLimitReached(quint64 generation)
{
    if (generation != m_generation)
        return;
    // A load that has ended (Stop) keeps its page as it is, with the notice.
    if (!m_loading || !m_ending) {
        Q_EMIT timeLimitPassed(generation);
        return;
    }
    onTimeLimit();
}

void PageLoader::onTimeLimit()
{
    if (!m_loading || !m_ending)
        return;
    // The snapshot or the rewrite of the page is taking too long: the page
    // is shown as it loaded, and what is still under way for it is dropped.
    const quint64 passed = m_generation++;
    Q_EMIT timeLimitPassed(passed);
    setLoading(false);
}

void PageLoader::handOffAndEnd()
{
    if (m_ending)
        return;
    if (!m_loading) {
        arrived();
        handOff();
        setLoading(false);
        return;
    }
    // The hand-off is answered later, and integration may take a while
    // more: the loading state ends after both, as it would had both run
    // before it ended. No more ticks meanwhile.
    m_ending = true;
    m_view.setRecheckTimerEnabled(false);
    arrived();
    startLimitTimer();
    handOff();
}

void PageLoader::integrationEnded(quint64 generation)
{
    if (generation == m_generation && m_ending)
        setLoading(false);
}

void PageLoader::browserFailed()
{
    // Whatever was under way for the page is gone with it.
    ++m_generation;
    setLoadFailed(true);
    setLoading(false);
}

void PageLoader::pageRead(quint64 generation, const QString& address, const QString& documentMarkup)
{
    // An answer from before the latest download begin belongs to a page
    // that is gone.
    if (generation != m_generation)
        return;
    // 2. Unusable markup is never passed on.
    const bool usable = !documentMarkup.isEmpty() && documentMarkup != ObjectMarker;
    qCDebug(lcLoading) << "load" << generation << "markup of" << documentMarkup.size() << "characters read after"
                       << msSinceBegin() << "ms";
    if (usable && m_sink) {
        if (m_arrived)
            workStarted();
        m_sink->integrate(generation, address, documentMarkup);
    }
    // Once the load has ended, a notice that integration put up goes with it,
    // as it would had integration run before the loading state ended.
    if (!m_loading)
        m_view.setSplashVisible(false);
    else if (m_ending && !(usable && m_sink && m_sink->integrating(generation)))
        setLoading(false);
}

} // namespace nivaro
