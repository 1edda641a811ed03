/*
 * Turns an address into a Russian status line: the site table picks the kind, whose fixed phrase
 * is then joined with the name from siteKindName; no state is kept between calls.
 */
#include "loading/PageKindStatus.h"

#include "catalogue/SiteTable.h"

#include <QUrl>

namespace nivaro {

QString siteKindDescription(SiteKind kind)
{
    QString words;
    // A value outside these cases leaves the words empty, so the result would be just a space and
    // the bracketed name.
    switch (kind) {
    case SiteKind::LinkCatalogue: words = QStringLiteral("Каталог ссылок"); break;
    case SiteKind::MetalExchange: words = QStringLiteral("Биржа металла"); break;
    case SiteKind::WebForum: words = QStringLiteral("Веб-форум"); break;
    case SiteKind::CompanyBbs: words = QStringLiteral("Доска объявлений фирмы"); break;
    case SiteKind::GuestbookHost: words = QStringLiteral("Гостевая книга"); break;
    case SiteKind::ZBookHost: words = QStringLiteral("Гостевая книга на хостинге"); break;
    case SiteKind::BuildersGuestbook: words = QStringLiteral("Гостевая книга строителей"); break;
    case SiteKind::ListGuestbook: words = QStringLiteral("Гостевая книга-список"); break;
    case SiteKind::NetGuestbook: words = QStringLiteral("Сетевая гостевая книга"); break;
    case SiteKind::EquipmentBoard: words = QStringLiteral("Доска объявлений об оборудовании"); break;
    case SiteKind::TradeBoard: words = QStringLiteral("Торговая доска"); break;
    case SiteKind::ForumSite: words = QStringLiteral("Форум"); break;
    }
    // Both places are filled in one pass, so a "%1" inside either text would not be replaced
    // again.
    return QStringLiteral("%1 (%2)").arg(words, siteKindName(kind));
}

QString pageKindStatus(const SiteTable& sites, const QString& address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    // "about:blank" gives the scheme "about" and stops here, as does an empty address, whose
    // scheme is empty; the table is not asked.
    if (scheme != u"http" && scheme != u"https")
        return QString();
    if (const auto kind = sites.recognise(address))
        return QStringLiteral("Доска: ") + siteKindDescription(*kind);
    return QStringLiteral("Эта страница не относится ни к одной известной доске объявлений.");
}

} // namespace nivaro
