#pragma once

#include "catalogue/SiteTable.h"
#include "composer/BoardCodepages.h"
#include "digest/BoardAds.h"
#include "integration/IntegrationOutcome.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <chrono>
#include <optional>

namespace nivaro {

// A board page as it came over the network, before it is rewritten.
struct FetchedBoard
{
    QByteArray bytes;
    QByteArray contentType; // the answer's Content-Type header, may be empty
    QString address; // where the page was finally read from
    QString caption; // the catalogue caption of the board
};

// A fetched board page after the window-free rewriting.
struct RewrittenBoard
{
    enum class Result {
        Shown, // rewritten; `body` holds the listing with its ads marked
        KeptNothing, // the rule found no listing where it looks for one
        TooSlow, // the parse passed the time limit
        NotABoard, // the address belongs to no known kind, or the page is an error page
    };
    Result result = Result::NotABoard;
    std::optional<SiteKind> kind;
    QString heading; // the heading the rule put in front, empty when none
    // The body the rule wrote, its markup with the ads marked.
    PageBody body;
    QList<ShownAd> ads;
};

// The page's text: in the charset its Content-Type header or its meta tag
// names, else in the code page of its kind.
QString decodeBoardPage(QByteArrayView bytes, QByteArrayView contentType, const CodePage& codePage);

// Decodes, parses and rewrites the page by its kind's rule as the window
// does, on a host without a window (a rule that stops the load and lets
// events run finds nothing to stop and no events), then marks its ads; an ad
// whose print is in `seen` is not new. Safe to run on any thread.
RewrittenBoard rewriteBoard(const FetchedBoard& page, const SiteTable& sites, const BoardCodepages& codePages,
    std::chrono::milliseconds timeLimit, const QSet<QString>& seen);

} // namespace nivaro
