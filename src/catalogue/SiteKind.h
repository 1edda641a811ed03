#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace nivaro {

// The twelve site families whose pages the program knows how to rewrite.
enum class SiteKind {
    LinkCatalogue,
    MetalExchange,
    WebForum,
    CompanyBbs,
    GuestbookHost,
    ZBookHost,
    BuildersGuestbook,
    ListGuestbook,
    NetGuestbook,
    EquipmentBoard,
    TradeBoard,
    ForumSite,
};

inline constexpr int SiteKindCount = 12;

inline constexpr std::array<SiteKind, SiteKindCount> AllSiteKinds {
    SiteKind::LinkCatalogue,
    SiteKind::MetalExchange,
    SiteKind::WebForum,
    SiteKind::CompanyBbs,
    SiteKind::GuestbookHost,
    SiteKind::ZBookHost,
    SiteKind::BuildersGuestbook,
    SiteKind::ListGuestbook,
    SiteKind::NetGuestbook,
    SiteKind::EquipmentBoard,
    SiteKind::TradeBoard,
    SiteKind::ForumSite,
};

// The order in which page rewriting tries the kinds: the first kind one of
// whose identifying prefixes occurs in the page address wins.
inline constexpr std::array<SiteKind, SiteKindCount> IntegrationOrder {
    SiteKind::LinkCatalogue,
    SiteKind::MetalExchange,
    SiteKind::WebForum,
    SiteKind::CompanyBbs,
    SiteKind::GuestbookHost,
    SiteKind::BuildersGuestbook,
    SiteKind::ListGuestbook,
    SiteKind::EquipmentBoard,
    SiteKind::ForumSite,
    SiteKind::NetGuestbook,
    SiteKind::TradeBoard,
    SiteKind::ZBookHost,
};

// The kind's name as the program and its settings spell it ("LinkCatalogue").
QString siteKindName(SiteKind kind);
std::optional<SiteKind> siteKindFromName(QStringView name);

// The fixed paths that, after the kind's base address, make its identifying
// prefixes; an empty path means the base address alone.
QStringList identifyingPaths(SiteKind kind);

} // namespace nivaro
