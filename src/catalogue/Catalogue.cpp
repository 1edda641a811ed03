/*
 * Defines the fixed trade boards as compile-time UTF-16 tables and translates between a place in
 * them and a web address. The tables hold paths without a host; viewAddress joins a path to the
 * base address that the SiteTable gives for its kind. findBoard goes the other way by building the
 * boards' addresses afresh and comparing them with the wanted page in a normalised form. Nothing
 * is cached, so a changed SiteTable takes effect on the next call.
 */
#include "catalogue/Catalogue.h"

#include "catalogue/SiteTable.h"

namespace nivaro {

namespace {

using K = SiteKind;

// The row number is the slot that findBoard reports in BoardPlace, so inserting or reordering rows
// changes which board an existing place means.
constexpr BoardEntry WoodBoards[] = {
    { u"Лесоматериалы - Покупка", K::GuestbookHost, u"cgi-bin/gb?id=10208" },
    { u"Лесоматериалы - Продажа", K::GuestbookHost, u"cgi-bin/gb?id=10209" },
    { u"Пиломатериалы - Покупка", K::GuestbookHost, u"cgi-bin/gb?id=10195" },
    { u"Пиломатериалы - Продажа", K::GuestbookHost, u"cgi-bin/gb?id=10180" },
    { u"Стройматериалы - Продажа", K::GuestbookHost, u"cgi-bin/gb?id=10210" },
    { u"Стройматериалы - Покупка", K::GuestbookHost, u"cgi-bin/gb?id=10207" },
    { u"Оборудование - Продажа", K::GuestbookHost, u"cgi-bin/gb?id=10212" },
    { u"Оборудование - Покупка", K::GuestbookHost, u"cgi-bin/gb?id=10211" },
    { u"Древесина - Продажа", K::LinkCatalogue, u"?action=view&db=wood&category=2" },
    { u"Древесина - Покупка", K::LinkCatalogue, u"?action=view&db=wood&category=1" },
    { u"Древесина сырье", K::ZBookHost, u"cgi-bin/zbook/row4/zbook1.html" },
};

constexpr BoardEntry MetalBoards[] = {
    { u"Металл - Продажа", K::LinkCatalogue, u"?action=view&db=metall&category=2" },
    { u"Металл - Покупка", K::LinkCatalogue, u"?action=view&db=metall&category=1" },
    { u"Металл спрос/предложение", K::ZBookHost, u"cgi-bin/zbook/row2/zbook1.html" },
    { u"Металл - Альфа-Интек", K::CompanyBbs, u"bbs/symet.shtml" },
    { u"Металл - предложение", K::WebForum, u"wb.php?board=7442" },
    { u"Металл - спрос", K::WebForum, u"wb.php?board=6889" },
    { u"Уральская биржа металла - Черные", K::MetalExchange, u"bottom_main.php?tab=0" },
    { u"Уральская биржа металла - Цветные", K::MetalExchange, u"bottom_main.php?tab=1" },
};

constexpr BoardEntry BuildingBoards[] = {
    { u"Стройка", K::BuildersGuestbook, u"cgi-bin/guest/book.cgi" },
    { u"Строительные и отделочные материалы", K::ListGuestbook, u"cgi-bin/gb?id=10837&kod=23" },
    { u"Строительство", K::LinkCatalogue, u"?action=view&db=build&category=1" },
    { u"Строительное оборудование", K::ZBookHost, u"cgi-bin/zbook/004/zbook1.html" },
    { u"Сырье строительное", K::ZBookHost, u"cgi-bin/zbook/row6/zbook1.html" },
};

// The NetGuestbook path is completed with the configured user handle.
constexpr const char16_t* NetGuestbookPath = u"cgi-bin/book.cgi?user=";
// Kept apart from the path because the handle goes between the two: with the handle "neft" the
// result is cgi-bin/book.cgi?user=neft&action=show.
constexpr const char16_t* NetGuestbookPathEnd = u"&action=show";

// The NetGuestbook row holds just the start of its path. viewAddress completes it by looking at
// the kind, so another row of that kind would get the handle and the ending too.
constexpr BoardEntry OilBoards[] = {
    { u"Нефтепродукты - покупка", K::LinkCatalogue, u"?action=view&db=oil&category=1" },
    { u"Нефтепродукты - продажа", K::LinkCatalogue, u"?action=view&db=oil&category=2" },
    { u"Нефть и нефтепродукты - покупка, продажа", K::NetGuestbook, NetGuestbookPath },
    { u"Нефть и нефтепродукты", K::ZBookHost, u"cgi-bin/zbook/row1/zbook1.html" },
};

constexpr BoardEntry EquipmentBoards[] = {
    { u"Конверсионное - продажа", K::EquipmentBoard, u"cgi-bin/board.pl?1" },
    { u"Конверсионное - покупка", K::EquipmentBoard, u"cgi-bin/board.pl?2" },
    { u"Конверсионное - разное", K::EquipmentBoard, u"cgi-bin/board.pl?3" },
    { u"Станки и машины", K::ZBookHost, u"cgi-bin/zbook/prom1/zbook1.html" },
    { u"Деревообрабатывающее", K::ZBookHost, u"cgi-bin/zbook/prom2/zbook1.html" },
    { u"Нефтегазовое", K::ZBookHost, u"cgi-bin/zbook/prom3/zbook1.html" },
    { u"Пищевое", K::ZBookHost, u"cgi-bin/zbook/prom4/zbook1.html" },
    { u"Электротехническое", K::ZBookHost, u"cgi-bin/zbook/prom6/zbook1.html" },
    { u"Железнодорожное", K::ZBookHost, u"cgi-bin/zbook/002/zbook1.html" },
    { u"Торговое", K::ZBookHost, u"cgi-bin/zbook/prom5/zbook1.html" },
    { u"Оборудование - продажа", K::TradeBoard, u"cgi-bin/board.pl?cat=sale" },
    { u"Оборудование - покупка", K::TradeBoard, u"cgi-bin/board.pl?cat=purchase" },
};

// The index here is BoardPlace::section. The spans refer to the static arrays above, so they stay
// valid for the whole run. A missing row would still compile and leave an entry with null captions
// and no boards.
constexpr SectionEntry Sections[SectionCount] = {
    { u"Лес", u"Лес и деревообработка", WoodBoards },
    { u"Металл", u"Металлы", MetalBoards },
    { u"Строительство", u"Строительство", BuildingBoards },
    { u"Нефтепродукты", u"Нефтепродукты", OilBoards },
    { u"Оборудование", u"Оборудование", EquipmentBoards },
};

// This is the longest table, with 12 rows against 11, 8, 5 and 4. A thirteenth row stops the build
// until BoardSlotCount grows; the other tables are not checked here.
static_assert(std::size(EquipmentBoards) == BoardSlotCount);

} // namespace

QString BoardEntry::viewAddress(const SiteTable& sites) const
{
    // Plain concatenation works because an accepted base address ends in "/" and the paths start
    // without one.
    QString address = sites.baseAddress(kind) + QString::fromUtf16(path);
    // The handle goes in unescaped, which relies on SiteTable::isValidUserHandle having limited
    // its characters.
    if (kind == SiteKind::NetGuestbook)
        address += sites.netGuestbookUser() + QString::fromUtf16(NetGuestbookPathEnd);
    return address;
}

std::span<const SectionEntry, SectionCount> sections()
{
    return std::span<const SectionEntry, SectionCount>(Sections);
}

namespace {

// Brings two spellings of one page to the same QUrl. The query is kept, since many boards differ
// in nothing else, such as id=10208 and id=10209.
QUrl comparable(const QUrl& address)
{
    QUrl url = address.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::NormalizePathSegments);
    url.setHost(url.host().toLower());
    // A host without a path and the same host with "/" name one page. Without this step an address
    // with "?action=view&db=wood&category=2" directly after the host would miss its LinkCatalogue
    // board.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

} // namespace

std::optional<BoardPlace> findBoard(const SiteTable& sites, const QUrl& address, int preferredSection)
{
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    const QUrl wanted = comparable(address);
    // The preferred section first, then the others in their order.
    for (int turn = -1; turn < SectionCount; ++turn) {
        // Turn -1 stands for the preferred section and turns 0 to 4 for the sections themselves,
        // so a preferred section of 2 gives the order 2, 0, 1, 3, 4.
        const int section = turn < 0 ? preferredSection : turn;
        // An out-of-range preference, such as -1, just loses its extra turn and the five sections
        // are still searched. The second half keeps the preferred section from being searched
        // twice.
        if (section < 0 || section >= SectionCount || (turn >= 0 && section == preferredSection))
            continue;
        const std::span<const BoardEntry> boards = sections()[section].boards;
        for (int slot = 0; slot < static_cast<int>(boards.size()); ++slot) {
            // The whole normalised address must be equal, not merely its beginning; within a
            // section the lowest matching slot wins.
            if (comparable(QUrl(boards[slot].viewAddress(sites))) == wanted)
                return BoardPlace { section, slot };
        }
    }
    return std::nullopt;
}

} // namespace nivaro
