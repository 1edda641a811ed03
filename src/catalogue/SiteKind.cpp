#include "catalogue/SiteKind.h"

namespace nivaro {

QString siteKindName(SiteKind kind)
{
    switch (kind) {
    case SiteKind::LinkCatalogue:
        return QStringLiteral("LinkCatalogue");
    case SiteKind::MetalExchange:
        return QStringLiteral("MetalExchange");
    case SiteKind::WebForum:
        return QStringLiteral("WebForum");
    case SiteKind::CompanyBbs:
        return QStringLiteral("CompanyBbs");
    case SiteKind::GuestbookHost:
        return QStringLiteral("GuestbookHost");
    case SiteKind::ZBookHost:
        return QStringLiteral("ZBookHost");
    case SiteKind::BuildersGuestbook:
        return QStringLiteral("BuildersGuestbook");
    case SiteKind::ListGuestbook:
        return QStringLiteral("ListGuestbook");
    case SiteKind::NetGuestbook:
        return QStringLiteral("NetGuestbook");
    case SiteKind::EquipmentBoard:
        return QStringLiteral("EquipmentBoard");
    case SiteKind::TradeBoard:
        return QStringLiteral("TradeBoard");
    case SiteKind::ForumSite:
        return QStringLiteral("ForumSite");
    }
    return {};
}

// Searches through siteKindName, so the spellings stand in one place. The comparison is exact:
// "webforum" finds nothing. A kind left out of AllSiteKinds could not be found.
std::optional<SiteKind> siteKindFromName(QStringView name)
{
    for (SiteKind kind : AllSiteKinds) {
        if (siteKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

QStringList identifyingPaths(SiteKind kind)
{
    switch (kind) {
    case SiteKind::LinkCatalogue:
    case SiteKind::MetalExchange:
        return { QString() };
    case SiteKind::WebForum:
        return { QStringLiteral("wb.php?board=7442"), QStringLiteral("wb.php?board=6889") };
    case SiteKind::CompanyBbs:
        return { QStringLiteral("bbs/symet.shtml") };
    case SiteKind::GuestbookHost:
        return { QStringLiteral("cgi-bin/") };
    case SiteKind::ZBookHost:
        return { QStringLiteral("cgi-bin/zbook/") };
    case SiteKind::BuildersGuestbook:
        return { QStringLiteral("cgi-bin/guest/") };
    case SiteKind::ListGuestbook:
        return { QStringLiteral("cgi-bin/gb") };
    case SiteKind::NetGuestbook:
        return { QStringLiteral("cgi-bin/book.cgi") };
    case SiteKind::EquipmentBoard:
        return { QStringLiteral("cgi-bin/") };
    case SiteKind::TradeBoard:
        return { QStringLiteral("cgi-bin/board.pl") };
    case SiteKind::ForumSite:
        return { QStringLiteral("forum/") };
    }
    return {};
}

} // namespace nivaro
