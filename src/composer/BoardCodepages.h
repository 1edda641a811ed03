#pragma once

#include "catalogue/SiteKind.h"
#include "composer/CodePage.h"

#include <QStringList>
#include <array>

class QSettings;

namespace nivaro {

// The code page in which each site kind expects the values of a request:
// Windows-1251 unless the settings say otherwise.
class BoardCodepages
{
public:
    BoardCodepages();

    // Reads "Sites/<Kind>Codepage" for every kind ("Sites/GuestbookHostCodepage
    // = koi8-r"). A name that no converter knows is refused: the default stays
    // and a message naming the setting is appended to `problems`.
    static BoardCodepages fromSettings(QSettings& settings, QStringList* problems = nullptr);
    static BoardCodepages fromUserSettings(QStringList* problems = nullptr);

    const CodePage& codePage(SiteKind kind) const { return m_pages[static_cast<int>(kind)]; }
    [[nodiscard]] bool setCodePage(SiteKind kind, const QString& name);

private:
    std::array<CodePage, SiteKindCount> m_pages;
};

} // namespace nivaro
