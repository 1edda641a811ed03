#pragma once

// A board page of a kind as the sample sites lay it out, with as many ads as
// a test asks for: the shape each kind's rule and ad layout are made for.

#include "catalogue/Catalogue.h"
#include "catalogue/SiteTable.h"
#include "sampleboards/SamplePages.h"

#include <QString>

namespace nivaro::testing {

struct SampleBoardPage
{
    sample::SampleBoard board;
    QString address; // the catalogue's first board of the kind
    QString markup;
    // The page's path on its site, as a server is asked for it: "/…".
    QByteArray target() const { return QByteArray("/") + board.viewPath.toUtf8(); }
};

inline SampleBoardPage sampleBoardPage(const SiteTable& sites, SiteKind kind, int count, int seed = 3)
{
    SampleBoardPage page;
    sample::SampleBoard& board = page.board;
    board.caption = QStringLiteral("Доска для проверки");
    board.key = QStringLiteral("row4");
    board.viewPath = QStringLiteral("forum/topic.php?t=1");
    // The catalogue's first board of the kind.
    bool found = false;
    for (const SectionEntry& section : sections())
        for (const BoardEntry& entry : section.boards)
            if (entry.kind == kind && !found) {
                board.viewPath = entry.viewAddress(sites).mid(sites.baseAddress(kind).size());
                found = true;
            }
    board.ads = sample::seededAds(0, seed, count);
    const QList<sample::SampleBoard> all { board };
    page.markup = sample::boardPage({ kind, sites, all }, board);
    page.address = sites.baseAddress(kind) + board.viewPath;
    return page;
}

} // namespace nivaro::testing
