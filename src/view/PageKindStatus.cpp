#include "view/PageKindStatus.h"

#include "catalogue/SiteTable.h"

#include <QUrl>

namespace nivaro {

QString siteKindDescription(SiteKind kind)
{
    switch (kind) {
    case SiteKind::LinkCatalogue:
        return QStringLiteral("Каталог ссылок");
    case SiteKind::MetalExchange:
        return QStringLiteral("Биржа металла");
    case SiteKind::WebForum:
        return QStringLiteral("Веб-форум");
    case SiteKind::CompanyBbs:
        return QStringLiteral("Доска объявлений фирмы");
    case SiteKind::GuestbookHost:
        return QStringLiteral("Гостевая книга");
    case SiteKind::ZBookHost:
        return QStringLiteral("Гостевая книга на хостинге");
    case SiteKind::BuildersGuestbook:
        return QStringLiteral("Гостевая книга строителей");
    case SiteKind::ListGuestbook:
        return QStringLiteral("Гостевая книга-список");
    case SiteKind::NetGuestbook:
        return QStringLiteral("Сетевая гостевая книга");
    case SiteKind::EquipmentBoard:
        return QStringLiteral("Доска объявлений об оборудовании");
    case SiteKind::TradeBoard:
        return QStringLiteral("Торговая доска");
    case SiteKind::ForumSite:
        return QStringLiteral("Форум");
    }
    return QString();
}

QString pageKindStatus(const SiteTable& sites, const QString& address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return QString();
    if (const auto kind = sites.recognise(address))
        return QStringLiteral("Доска: ") + siteKindDescription(*kind);
    return QStringLiteral("Эта страница не относится ни к одной известной доске объявлений.");
}

QString previewNotice(qsizetype ads)
{
    return QStringLiteral("Страница ещё загружается: показано объявлений — %1").arg(ads);
}

} // namespace nivaro
