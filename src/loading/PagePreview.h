#pragma once

#include "catalogue/SiteKind.h"
#include "catalogue/SiteTable.h"
#include "integration/IntegrationOutcome.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nivaro {

class BoardSelection;
class PageLoader;

// A board page's ads rewritten from what has arrived of it, to be shown in
// the waiting notice's place while the rest downloads.
struct PreviewPage
{
    quint64 generation = 0;
    QString address;
    // Whether the page's document is laid out in quirks mode: the preview
    // must be laid out as the rewritten page will be.
    bool quirks = false;
    // The page's own style sheets and base, as elements for a head: the
    // rewritten body keeps the page's head.
    QString head;
    // The look's attributes of the page's own body (its colours, margins,
    // background), which the rewritten body keeps: the rule's own
    // attributes (in `body`) are set over them.
    QList<BodyAttribute> pageBodyAttributes;
    PageBody body;
    // The script that writes `body` into a document (bodyWriteScript), made
    // where the body was: for a big page that is page-sized work.
    QString bodyScript;
    qsizetype ads = 0;
};

// While a board page downloads, takes what the browser has parsed of it now
// and then, rewrites that with the board's rule on a worker, and offers the
// result once it shows at least one ad. The final rewrite does not depend on
// it: it is made from the whole page at the hand-off, as always, and
// replaces the preview. A preview never reports anything to the window (no
// notices, no kept-nothing text, no marks): those belong to the final page.
//
// A page that arrives within `FirstLookAfter` is not looked at: its final
// rewrite comes about as soon as a first look could (a plain browser paints
// such a page no sooner), and looks would only hold it up. After that, until
// the first ads are shown, the page is looked at every `FirstLooks`, so that
// they come up as soon as they have arrived; such a look reads only the
// page's beginning (FirstLookCharacters). Then, on the loader's ticks, each
// look reads and parses what has arrived so far, up to LaterLookCharacters,
// so they are spaced to keep the program's share of the time small: the
// next starts no sooner than `Spacing` times what the last one took, nor
// sooner than `LaterLooks`. One look runs at a time. The looks end when the
// page has arrived; one under way then is dropped.
class PagePreview : public QObject
{
    Q_OBJECT
public:
    // What the page holds so far, as the browser read it.
    struct Prefix
    {
        QString address;
        QString markup;
        bool quirks = false;
        // When the document's navigation began, in ms since the epoch: a
        // read early in a load can still find the page before.
        qint64 startedMs = 0;
    };
    // Asks the browser for what the page holds so far, its first `limit`
    // characters or so (0: all of it); `done` gets nothing when it could not
    // be read.
    using PrefixReader = std::function<void(qsizetype limit, std::function<void(std::optional<Prefix>)> done)>;
    // How many ads a rewritten body of `kind` shows; runs on the worker.
    using AdCounter = std::function<qsizetype(SiteKind kind, const QString& bodyMarkup)>;

    PagePreview(PageLoader& loader, const BoardSelection& boards, SiteTable sites, PrefixReader reader,
        QObject* parent = nullptr);
    ~PagePreview() override;

    // Off, no page is looked at before it has arrived (as the program was
    // before it showed pages in part; benchmarks compare the two).
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // Without a counter every rewritten body counts as showing ads.
    void setAdCounter(AdCounter counter) { m_counter = std::move(counter); }

    static constexpr int Spacing = 4;
    // Once the first ads are up, more come no more often than this: a look
    // reads what the engine is still parsing, and one every tick held a
    // 5 MB page's arrival up by 70 % over loopback.
    static constexpr std::chrono::milliseconds LaterLooks { 500 };
    static constexpr std::chrono::milliseconds FirstLookAfter { 100 };
    static constexpr std::chrono::milliseconds FirstLooks { 20 };
    // Until the first ads are shown a look reads only this much of the page:
    // a screenful of ads is in it, and what is read, parsed and rewritten of
    // a big page is no more than of a small one.
    static constexpr qsizetype FirstLookCharacters = 256 * 1024;
    // A later look reads at most this much: the preview is of a page's
    // first ads, and a look at a page of many megabytes (its read, its parse,
    // its write into the preview) would hold the window up.
    static constexpr qsizetype LaterLookCharacters = 2 * 1024 * 1024;
    // A prefix whose parse takes longer ends the previews of its load: the
    // page is too big or too complex to be rewritten in pieces.
    static constexpr std::chrono::milliseconds ParseLimit { 1000 };

    // The rewrite of one prefix, as the worker makes it: nothing when it
    // shows no ad yet (or the rule keeps nothing of it). `timedOut` is set
    // when its parse passed `limit`.
    static std::optional<PreviewPage> rewritePrefix(const Prefix& prefix, const SiteTable& sites,
        const QString& caption, const AdCounter& counter, std::chrono::milliseconds limit, bool* timedOut = nullptr);

Q_SIGNALS:
    // Show this in place of the waiting notice; a later one of the same load
    // replaces it.
    void preview(const nivaro::PreviewPage& page);

private:
    void look(quint64 generation);
    void rewrite(quint64 generation, Prefix prefix);
    void lookEnded(quint64 generation);
    // Whether looks at the page of `generation` still count: its load is the
    // latest and the page has not arrived.
    bool current(quint64 generation) const;

    PageLoader& m_loader;
    const BoardSelection& m_boards;
    SiteTable m_sites;
    PrefixReader m_reader;
    AdCounter m_counter;
    bool m_enabled = true;
    // The load the looks are for, and whether they have ended for it.
    quint64 m_generation = 0;
    bool m_ended = true;
    bool m_looking = false;
    QElapsedTimer m_since; // since the last look began
    qint64 m_wait = 0; // ms the next look waits after the last one began
    // Set when the page has arrived: a rewrite under way for it is dropped.
    std::shared_ptr<std::atomic_bool> m_cancel;
    QString m_lastMarkup; // of the last look that was rewritten
    bool m_shown = false; // whether ads of the load have been offered
    QTimer m_firstLooks;
};

} // namespace nivaro
