#pragma once

#include "catalogue/SiteTable.h"
#include "digest/BoardAds.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace nivaro {

class SeenAds;

// The new-ad marks of the board page the window shows: made on the worker,
// as the last step of the page's rewrite, then recorded as seen on the
// interface thread once that page has been written. One page at a time: a
// new page's marking drops what an earlier one left.
class ShownPageMarks
{
public:
    ShownPageMarks(SeenAds& seen, const SiteTable& sites);
    ~ShownPageMarks();

    // The finish of the rule's markup for the page of `generation` at
    // `address`, to run on the worker: its ads marked against a copy of the
    // board's prints, within `timeLimit` and by `deadline`. Null for a page of
    // no known kind.
    std::function<QString(const QString& ruleMarkup)> marking(
        quint64 generation, const QString& address, std::chrono::milliseconds timeLimit, QDeadlineTimer deadline);

    struct Recorded
    {
        QString board; // its key among the seen prints
        QList<ShownAd> ads; // as the page shows them
        QString markup; // the marked body
        bool saved = false; // whether the seen prints' file was written
    };
    // The page of `generation` has been written with its marks: its ads are
    // recorded as seen and the file saved. Nothing when the marks are of
    // another page, or it had no ads to mark.
    std::optional<Recorded> written(quint64 generation);

private:
    struct Pending;
    SeenAds& m_seen;
    const SiteTable& m_sites;
    std::shared_ptr<Pending> m_pending;
};

} // namespace nivaro
