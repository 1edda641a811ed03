#include "digest/ShownPageMarks.h"

#include "digest/SeenAds.h"

#include <QStringList>
#include <utility>

namespace nivaro {

// What marking one page found, filled on the worker and read on the
// interface thread once the rewrite is handed back.
struct ShownPageMarks::Pending
{
    quint64 generation = 0;
    QString board;
    MarkedBody marked;
};

ShownPageMarks::ShownPageMarks(SeenAds& seen, const SiteTable& sites)
    : m_seen(seen)
    , m_sites(sites)
{ }

ShownPageMarks::~ShownPageMarks() = default;

std::function<QString(const QString&)> ShownPageMarks::marking(
    quint64 generation, const QString& address, std::chrono::milliseconds timeLimit, QDeadlineTimer deadline)
{
    m_pending.reset();
    const std::optional<SiteKind> kind = m_sites.recognise(address);
    if (!kind)
        return {};
    auto pending = std::make_shared<Pending>();
    pending->generation = generation;
    pending->board = SeenAds::boardKey(address, m_sites);
    m_pending = pending;
    // The worker looks at a copy of the board's prints: the file's own set
    // may change on this thread meanwhile.
    MarkOptions options;
    options.seen = [seen = m_seen.printsOf(pending->board)](const QString& print) { return seen.contains(print); };
    options.timeLimit = timeLimit;
    options.deadline = deadline;
    return [pending, kind = *kind, options](const QString& markup) {
        pending->marked = markAds(kind, markup, options);
        // A page without ads is written as the rule wrote it.
        if (!pending->marked.parsed || pending->marked.ads.isEmpty())
            return markup;
        return pending->marked.markup;
    };
}

std::optional<ShownPageMarks::Recorded> ShownPageMarks::written(quint64 generation)
{
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    if (!pending || pending->generation != generation || !pending->marked.parsed || pending->marked.ads.isEmpty())
        return std::nullopt;
    QStringList prints;
    for (const ShownAd& ad : pending->marked.ads)
        prints.append(ad.fingerprint);
    m_seen.record(pending->board, prints);
    Recorded recorded;
    recorded.board = pending->board;
    recorded.ads = pending->marked.ads;
    recorded.markup = pending->marked.markup;
    recorded.saved = m_seen.save();
    return recorded;
}

} // namespace nivaro
