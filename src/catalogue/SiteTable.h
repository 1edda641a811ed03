#pragma once

#include "catalogue/SiteKind.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>

class QSettings;

namespace nivaro {

// The base address of every site kind ("http://", the host, one "/") and the
// user handle that the NetGuestbook view address carries. These are the only
// site-specific values; every path after a base address is fixed.
class SiteTable
{
public:
    // Loopback addresses, one port per kind, where the program's own sample
    // boards answer when nothing else is configured.
    static SiteTable defaults();

    // Reads group "Sites" of the program's settings: one key per kind, named
    // as the kind is, and "NetGuestbookUser". A value that is not a valid base
    // address (or handle) is refused: the default stays, and a message naming
    // the setting is appended to `problems`.
    static SiteTable fromSettings(QSettings& settings, QStringList* problems = nullptr);

    // Settings file in the program's configuration folder (INI format).
    static SiteTable fromUserSettings(QStringList* problems = nullptr);

    QString baseAddress(SiteKind kind) const { return m_base[static_cast<int>(kind)]; }
    // Returns false (and changes nothing) when `address` is not of the base-address form.
    [[nodiscard]] bool setBaseAddress(SiteKind kind, const QString& address);

    QString netGuestbookUser() const { return m_netGuestbookUser; }
    [[nodiscard]] bool setNetGuestbookUser(const QString& user);

    // True when every base address is still the built-in default.
    bool usesDefaultAddresses() const;
    // True when the kind's base address is still the built-in default.
    bool usesDefaultAddress(SiteKind kind) const;
    // True when at least one kind is left at its default.
    bool usesAnyDefaultAddress() const;
    // `configured` with every kind left at its default answered where
    // `samples` (the program's sample boards) answer it; the kinds the user
    // set keep their addresses.
    static SiteTable withSamples(const SiteTable& configured, const SiteTable& samples);

    // The kind's identifying prefixes: its base address followed by each of
    // its identifying paths.
    QStringList prefixes(SiteKind kind) const;

    // True when one of the kind's prefixes occurs anywhere in `address`,
    // letter case ignored.
    bool matches(SiteKind kind, QStringView address) const;

    // The first kind of `order` that `address` belongs to.
    std::optional<SiteKind> recognise(QStringView address, std::span<const SiteKind> order = IntegrationOrder) const;

    static bool isValidBaseAddress(const QString& address);
    static bool isValidUserHandle(const QString& user);

private:
    std::array<QString, SiteKindCount> m_base;
    QString m_netGuestbookUser;
};

} // namespace nivaro
