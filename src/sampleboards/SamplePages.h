#pragma once

#include "catalogue/SiteKind.h"
#include "sampleboards/SampleContent.h"

#include <QList>
#include <QString>

namespace nivaro {
class SiteTable;
}

namespace nivaro::sample {

// One board (a guest book, a catalogue rubric, a forum topic) of a sample site.
struct SampleBoard
{
    QString key; // what names the board in its addresses ("10208", "wood/2", "row4")
    int section = 0; // the catalogue section whose trade it carries
    QString caption; // the catalogue caption, or the topic title of a forum
    QString viewPath; // its view address after the base address
    QList<SampleAd> ads; // newest first
};

// What a page needs besides its board: the site's kind and all its boards (for
// the menus), and every site's base address (for links to other sites).
struct PageContext
{
    SiteKind kind;
    const SiteTable& sites;
    const QList<SampleBoard>& boards;
};

// A board's listing page, laid out as boards of that kind lay theirs out.
// `page` counts from 1 where a board splits its listing into pages.
QString boardPage(const PageContext& context, const SampleBoard& board, int page = 1);

// The site's start page: a short welcome and links to its boards.
QString homePage(const PageContext& context);

// Pages a site has besides its listings.
QString forumIndexPage(const PageContext& context); // ForumSite "forum/"
QString linkCatalogueAddPage(const PageContext& context, const SampleBoard& board);
QString equipmentAddPage(const PageContext& context); // EquipmentBoard "new.htm"

// The short pages a board answers a submission with.
QString thankYouPage(SiteKind kind, const QString& backAddress);
QString refusalPage(SiteKind kind, const QString& reason, const QString& backAddress);
QString notFoundPage(SiteKind kind);

// How many ads a ZBookHost page holds; later ads go on the following pages.
inline constexpr int ZBookPageSize = 10;

} // namespace nivaro::sample
