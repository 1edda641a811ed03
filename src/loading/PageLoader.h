#pragma once

#include "loading/PageBrowser.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

namespace nivaro {

class BoardSelection;
class PageIntegrationSink;

inline const QString WaitingText = QStringLiteral("Подождите пожалуйста. Идет загрузка ...");
inline const QString LoadFailedText = QStringLiteral("Error during load.");

// Carries a page from the start of its download to the hand-off of its markup
// to page integration, with the waiting notice, the progress bar and the
// re-check timer on the way; also the Open, Back and Stop commands. The page
// is rewritten once per download: at the end of the download, when the
// document completes, on Stop, or on a timer tick once the browser is idle,
// whichever comes first.
//
// A page has arrived when its download ends (or is stopped). The program's
// own work on it (the parse, the rule, the marks) has a time limit, from the
// moment its markup is handed over: once that passes while the load still
// waits for the rewrite, the page is shown as loaded (with timeLimitPassed)
// and whatever was under way for it is stale. What the browser engine takes
// (the page's own parse and scripts, handing over its markup, the layout) is
// not counted: the browser watches its renderer for that.
class PageLoader : public QObject
{
    Q_OBJECT
public:
    PageLoader(PageBrowser& browser, LoadingView& view, const BoardSelection& boards, QObject* parent = nullptr);

    void setIntegrationSink(PageIntegrationSink* sink) { m_sink = sink; }

    // True only while the window's start-up runs: browser events are ignored.
    bool Starting() const { return m_starting; }
    void setStarting(bool starting) { m_starting = starting; }

    bool Loading() const { return m_loading; }
    void setLoading(bool loading);

    bool PageIntegrated() const { return m_pageIntegrated; }
    void setPageIntegrated(bool integrated) { m_pageIntegrated = integrated; }

    // Write-only in effect: True shows the failure notice in the splash box.
    void setLoadFailed(bool failed);

    QString splashText() const;
    void setSplashText(const QString& text);

    // The window of the last top-level page that completed; 0 when none.
    quint64 WIN() const { return m_win; }
    void clearWindow() { m_win = 0; }

    // The generation of the current download; bumped by every DownloadBegin.
    quint64 generation() const { return m_generation; }

    // How long the program's work on a page may take.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    // When the current page passes its time limit: its limit past the first
    // hand-over of its markup; one that never comes before that.
    QDeadlineTimer deadline() const;
    // Milliseconds since the latest download began, for the log.
    qint64 msSinceBegin() const;
    // When it began, in ms since the epoch, as a page's own clock tells it.
    qint64 beganAtMs() const { return m_beganAtMs; }

    // For page integration: stop the browser, let pending events run.
    void stopLoading() { m_browser.stop(); }
    void processPendingEvents() { m_view.processPendingEvents(); }

    // Commands.
    void Open();
    // Opens `address` as Open opens the selected board's (a board the user
    // chose outside the catalogue's buttons, to post on it by hand).
    void OpenAddress(const QString& address);
    void Back();
    void Stop();

    // Browser events.
    void DownloadBegin();
    void ProgressChange(std::int32_t progress, std::int32_t progressMax);
    // Whether the whole page completed or only a frame inside it.
    enum class Completed { Frame, TopLevel };
    void DocumentComplete(Completed what);

    // The timer's tick.
    void RecheckPage();

    // The browser's answer to a page request.
    void pageRead(quint64 generation, const QString& address, const QString& documentMarkup);
    // Page integration is done with the page of `generation`.
    void integrationEnded(quint64 generation);
    // The page of `generation` is rewritten in time and its write-back is
    // under way: the time limit no longer holds for it (the browser watches
    // the write-back).
    void rewrittenInTime(quint64 generation);
    // Page integration found the page of `generation` past its time limit:
    // as when the limit passes while the load waits for it.
    void timeLimitReached(quint64 generation);
    // The browser's page stopped answering and was ended, or crashed: the
    // load ends with the failure notice.
    void browserFailed();

    // The latest page is still downloading (it has not arrived, and the load
    // has not ended).
    bool downloading() const { return m_loading && !m_arrived; }

    // The download is over and the load ends once integration is done with
    // its page; the splash box still covers the page meanwhile.
    bool endingLoad() const { return m_ending; }

    // The width of the progress bar for a progress report, or nullopt when
    // it is not to be applied (a negative width). A hundredfold progress that
    // does not fit in 32 bits gives 0.
    static std::optional<int> progressWidth(std::int32_t progress, std::int32_t progressMax, int fullWidth);

Q_SIGNALS:
    void loadingChanged(bool loading);
    // The page of `generation` passed its time limit before it was rewritten
    // and is shown as loaded; answers and rewrites for it are stale now.
    void timeLimitPassed(quint64 generation);
    // A tick of the re-check timer while the page of `generation` still
    // downloads.
    void stillLoading(quint64 generation);
    // The page of `generation` has arrived (its download ended or was stopped).
    void pageArrived(quint64 generation);

private:
    void handOff();
    // The end of a download or of the document: the last hand-off, then the
    // end of the loading state once integration is done with it.
    void handOffAndEnd();
    // The page of the current download has arrived.
    void arrived();
    // Its markup is handed to integration: its time limit runs from now.
    void workStarted();
    // Past the end of the download, the limit's timer runs once the work has
    // started.
    void startLimitTimer();
    void onTimeLimit();

    PageBrowser& m_browser;
    LoadingView& m_view;
    const BoardSelection& m_boards;
    PageIntegrationSink* m_sink = nullptr;
    bool m_starting = false;
    bool m_loading = false;
    bool m_pageIntegrated = false;
    bool m_rechecking = false;
    bool m_ending = false;
    quint64 m_win = 0;
    quint64 m_generation = 0;
    std::chrono::milliseconds m_timeLimit { 5000 };
    // Whether the latest download's page has arrived; whether and since when
    // the program works on it.
    bool m_arrived = false;
    std::chrono::steady_clock::time_point m_beganAt;
    qint64 m_beganAtMs = 0;
    bool m_workStarted = false;
    std::chrono::steady_clock::time_point m_workStartedAt;
    QTimer m_limitTimer;
};

} // namespace nivaro
