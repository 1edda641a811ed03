/*
 * Turns a board kind, a page address or a load failure reason into a Russian line for the user.
 * The functions keep no state between calls, so they can be called in any order. The address path
 * first filters by scheme, then asks the site table and passes a recognised kind on to the kind
 * wording. The failure path goes from the specific to the general: an HTTP status number, then a
 * table of known codes, then a general sentence.
 */
#include "loading/PageKindStatus.h"

#include "catalogue/SiteTable.h"

#include <QUrl>

namespace nivaro {

QString siteKindDescription(SiteKind kind)
{
    QString words;
    // There is no default case: a kind without a case leaves the words empty, and the result is
    // then only the bracketed name after a space. A new kind needs its line here.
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
    // Both values go in with one call, so a percent sign in the first is not taken for a place
    // marker.
    return QStringLiteral("%1 (%2)").arg(words, siteKindName(kind));
}

QString pageKindStatus(const SiteTable& sites, const QString& address)
{
    // An address without a scheme gives an empty one and is turned away here like "ftp", before
    // the table is asked, so it never gets the "no known board" line.
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return QString();
    if (const auto kind = sites.recognise(address))
        return QStringLiteral("Доска: ") + siteKindDescription(*kind);
    return QStringLiteral("Эта страница не относится ни к одной известной доске объявлений.");
}

QString loadFailureStatus(const QString& reason)
{
    static const struct {
        const char* code;
        // Completes the sentence begun by the lead, hence the small first letter and the full
        // stop.
        const char* words;
    } known[] = {
        { "net::ERR_CONNECTION_REFUSED", "сайт отказал в соединении." },
        { "net::ERR_CONNECTION_RESET", "сайт оборвал соединение, не ответив." },
        { "net::ERR_CONNECTION_CLOSED", "сайт закрыл соединение, не ответив." },
        { "net::ERR_EMPTY_RESPONSE", "сайт закрыл соединение, не ответив." },
        { "net::ERR_CONNECTION_TIMED_OUT", "сайт не ответил вовремя." },
        { "net::ERR_TIMED_OUT", "сайт не ответил вовремя." },
        { "net::ERR_NAME_NOT_RESOLVED", "такой сайт не найден." },
        { "net::ERR_ADDRESS_UNREACHABLE", "сайт недоступен из этой сети." },
        { "net::ERR_INTERNET_DISCONNECTED", "нет связи с сетью." },
        { "net::ERR_NETWORK_CHANGED", "связь с сетью прервалась." },
        { "net::ERR_TOO_MANY_REDIRECTS", "сайт перенаправляет по кругу." },
        { "net::ERR_INVALID_RESPONSE", "сайт ответил не по протоколу HTTP." },
        { "net::ERR_INVALID_HTTP_RESPONSE", "сайт ответил не по протоколу HTTP." },
        { "net::ERR_UNSAFE_PORT", "браузер не открывает сайты на этом порту." },
    };
    const QString lead = QStringLiteral("Страницу не удалось показать: ");
    const QString trimmed = reason.trimmed();
    // The space belongs to the prefix: a bare "HTTP", already trimmed, does not match and ends up
    // quoted.
    static const QString http = QStringLiteral("HTTP ");
    if (trimmed.startsWith(http)) {
        // "HTTP 500" leaves "500" and gives 500; "HTTP 500 x" does not convert and falls through
        // to the steps below.
        bool number = false;
        const int status = trimmed.mid(http.size()).toInt(&number);
        if (number)
            return lead + QStringLiteral("сайт ответил ошибкой %1.").arg(status);
    }
    for (const auto& k : known) {
        // The whole reason must equal the code, letter case included; a code with text after it is
        // quoted instead.
        if (trimmed == QLatin1StringView(k.code))
            return lead + QString::fromUtf8(k.words);
    }
    // Tested before the quoting return, which would otherwise show empty brackets for an empty
    // reason.
    if (trimmed.isEmpty() || trimmed == u"Error during load.")
        return lead + QStringLiteral("ошибка при загрузке.");
    return lead + QStringLiteral("ошибка при загрузке (%1).").arg(trimmed);
}

} // namespace nivaro
