#include "composer/BoardCodepages.h"

#include "platform/Settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace nivaro {

BoardCodepages::BoardCodepages() = default;

BoardCodepages BoardCodepages::fromSettings(QSettings& settings, QStringList* problems)
{
    BoardCodepages table;
    settings.beginGroup(QStringLiteral("Sites"));
    for (SiteKind kind : AllSiteKinds) {
        const QString key = siteKindName(kind) + QStringLiteral("Codepage");
        if (!settings.contains(key))
            continue;
        const QString name = settings.value(key).toString().trimmed();
        if (!table.setCodePage(kind, name) && problems) {
            problems->append(QCoreApplication::translate("BoardCodepages",
                "Настройка Sites/%1 = \"%2\" не принята: такая кодировка "
                "неизвестна. Используется %3")
                                 .arg(key, shownSettingValue(name), table.codePage(kind).name()));
        }
    }
    settings.endGroup();
    return table;
}

BoardCodepages BoardCodepages::fromUserSettings(QStringList* problems)
{
    return fromSettings(*programSettings(), problems);
}

bool BoardCodepages::setCodePage(SiteKind kind, const QString& name)
{
    // Built and tested apart from the table, so an invalid page never replaces a valid one.
    CodePage page(name);
    if (!page.isValid())
        return false;
    m_pages[static_cast<int>(kind)] = std::move(page);
    return true;
}

} // namespace nivaro
