#include "catalogue/SiteTable.h"

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace nivaro {

namespace {

constexpr int DefaultFirstPort = 47101;

// The port follows the position in the enum: LinkCatalogue (0) gets 47101 and ForumSite (11) gets
// 47112. Reordering SiteKind therefore moves the default ports.
QString defaultBaseAddress(SiteKind kind)
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(DefaultFirstPort + static_cast<int>(kind));
}

const QString DefaultNetGuestbookUser = QStringLiteral("neft");

} // namespace

SiteTable SiteTable::defaults()
{
    SiteTable table;
    for (SiteKind kind : AllSiteKinds)
        table.m_base[static_cast<int>(kind)] = defaultBaseAddress(kind);
    table.m_netGuestbookUser = DefaultNetGuestbookUser;
    return table;
}

SiteTable SiteTable::fromSettings(QSettings& settings, QStringList* problems)
{
    SiteTable table = defaults();
    settings.beginGroup(QStringLiteral("Sites"));
    for (SiteKind kind : AllSiteKinds) {
        const QString key = siteKindName(kind);
        if (!settings.contains(key))
            continue;
        const QString value = settings.value(key).toString().trimmed();
        if (!table.setBaseAddress(kind, value) && problems) {
            problems->append(QCoreApplication::translate("SiteTable",
                "Настройка Sites/%1 = \"%2\" не принята: адрес сайта должен иметь "
                "вид http://сервер/ . Используется %3")
                                 .arg(key, shownSettingValue(value), table.baseAddress(kind)));
        }
    }
    const QString userKey = QStringLiteral("NetGuestbookUser");
    if (settings.contains(userKey)) {
        const QString user = settings.value(userKey).toString().trimmed();
        if (!table.setNetGuestbookUser(user) && problems) {
            problems->append(QCoreApplication::translate("SiteTable",
                "Настройка Sites/%1 = \"%2\" не принята: допустимы латинские "
                "буквы, цифры, \"-\", \"_\" и \".\". Используется %3")
                                 .arg(userKey, shownSettingValue(user), table.netGuestbookUser()));
        }
    }
    settings.endGroup();
    return table;
}

SiteTable SiteTable::fromUserSettings(QStringList* problems)
{
    return fromSettings(*programSettings(), problems);
}

bool SiteTable::setBaseAddress(SiteKind kind, const QString& address)
{
    if (!isValidBaseAddress(address))
        return false;
    m_base[static_cast<int>(kind)] = address;
    return true;
}

bool SiteTable::setNetGuestbookUser(const QString& user)
{
    if (!isValidUserHandle(user))
        return false;
    m_netGuestbookUser = user;
    return true;
}

bool SiteTable::usesDefaultAddresses() const
{
    for (SiteKind kind : AllSiteKinds) {
        // Compares values, not where they came from: a setting that spells out the default still
        // counts as default. The guestbook handle plays no part.
        if (baseAddress(kind) != defaultBaseAddress(kind))
            return false;
    }
    return true;
}

bool SiteTable::usesDefaultAddress(SiteKind kind) const
{
    return baseAddress(kind) == defaultBaseAddress(kind);
}

bool SiteTable::usesAnyDefaultAddress() const
{
    for (SiteKind kind : AllSiteKinds) {
        if (usesDefaultAddress(kind))
            return true;
    }
    return false;
}

SiteTable SiteTable::withSamples(const SiteTable& configured, const SiteTable& samples)
{
    SiteTable table = configured;
    for (SiteKind kind : AllSiteKinds) {
        if (configured.usesDefaultAddress(kind))
            table.m_base[static_cast<int>(kind)] = samples.baseAddress(kind);
    }
    return table;
}

QStringList SiteTable::prefixes(SiteKind kind) const
{
    QStringList result;
    for (const QString& path : identifyingPaths(kind))
        result.append(baseAddress(kind) + path);
    return result;
}

bool SiteTable::matches(SiteKind kind, QStringView address) const
{
    for (const QString& prefix : prefixes(kind)) {
        // Searches the whole address, so a page whose address carries the prefix further in, for
        // instance inside a query, matches too.
        if (address.contains(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<SiteKind> SiteTable::recognise(QStringView address, std::span<const SiteKind> order) const
{
    for (SiteKind kind : order) {
        if (matches(kind, address))
            return kind;
    }
    return std::nullopt;
}

bool SiteTable::isValidBaseAddress(const QString& address)
{
    // "http://", a host (optionally with a port), exactly one "/" and nothing after it.
    static const QRegularExpression form(
        QStringLiteral("^http://([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])"
                       "(?::[0-9]{1,5})?/$"));
    if (!form.match(address).hasMatch())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    // The pattern checks only the shape, so port 99999 gets past it and is refused here, as is
    // port 0. An address without a port counts as 80.
    return url.isValid() && !url.host().isEmpty() && url.port(80) > 0 && url.port(80) <= 65535;
}

bool SiteTable::isValidUserHandle(const QString& user)
{
    // The handle is put into a query unescaped, so it may hold nothing that
    // would change the address's meaning.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    // An empty handle is refused, and so is "a&b", whose "&" would begin another query parameter.
    return form.match(user).hasMatch();
}

} // namespace nivaro
