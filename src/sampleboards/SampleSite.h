#pragma once

#include "catalogue/SiteKind.h"
#include "catalogue/SiteTable.h"
#include "sampleboards/FormFields.h"
#include "sampleboards/SamplePages.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <mutex>
#include <optional>

namespace nivaro::sample {

// A request as it reached the site.
struct SiteRequest
{
    QByteArray method; // "GET", "POST"
    QByteArray target; // path and query as on the request line, still encoded
    QByteArray body;
    QByteArray contentType; // of the body
};

struct SiteResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray location; // where a redirect points
};

// An ad submission that reached a site, whether the board took it or not.
struct ReceivedSubmission
{
    SiteKind kind {};
    QString board; // the key of the board it was meant for, empty when none was named
    QByteArray method;
    QByteArray target; // exactly as on the request line
    QByteArray body;
    FormFields fields; // the decoded pairs, body first, then query
    bool accepted = false;
};

// One sample site: the boards of one site kind, their listings in memory, and
// the answers to every address of the site. Requests may come from several
// threads at once.
class SampleSite
{
public:
    // The site's boards are those of the catalogue of its kind, under the view
    // addresses `sites` gives them; each starts with an invented listing.
    SampleSite(SiteKind kind, const SiteTable& sites);

    SiteKind kind() const { return m_kind; }
    QByteArray charset() const;

    SiteResponse handle(const SiteRequest& request);

    // The key of the board that `viewAddress` (a whole address on this site)
    // shows; nothing when it shows none of the site's boards.
    std::optional<QString> boardKeyOf(const QString& viewAddress) const;
    // The board's ads, newest first; empty when there is no such board.
    QList<SampleAd> listing(const QString& boardKey) const;
    QStringList boardKeys() const;

    // Puts one ad dated `now` at the top of every board, chosen by the minute,
    // so that each start of the program finds something new on every board.
    void addStartAd(const QDateTime& now);

    // Submissions in the order they came (the latest thousand).
    QList<ReceivedSubmission> received() const;

    // A board keeps at most this many ads; the oldest go first.
    static constexpr int MaxAds = 500;

private:
    struct Decoded;
    SiteResponse page(int status, const QString& html) const;
    SiteResponse redirect(const QString& viewPath) const;
    SiteResponse submit(const Decoded& request, const SiteRequest& raw);
    SampleBoard* board(const QString& key);
    const SampleBoard* board(const QString& key) const;

    SiteKind m_kind;
    SiteTable m_sites;
    mutable std::mutex m_mutex;
    QList<SampleBoard> m_boards;
    QList<ReceivedSubmission> m_received;
};

} // namespace nivaro::sample
