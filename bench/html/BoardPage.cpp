/*
 * Builds markup for the HTML benchmarks from fixed pieces and counters, with nothing random, so
 * equal arguments give equal text. One function grows a board page to a wanted size, the other
 * repeats opening tags that are never closed.
 */
#include "BoardPage.h"

namespace nivaro::bench {

QString boardPage(qsizetype bytes)
{
    QString page = QStringLiteral(
        "<html><head><title>\u0414\u043e\u0441\u043a\u0430</title></head><body bgcolor=#ffffff text=#000000>"
        "<table width=\"100%\" border=0><tr><td><a name=top></a><h2>\u041e\u0431\u044a\u044f\u0432\u043b\u0435"
        "\u043d\u0438\u044f</h2></td></tr></table><hr>");
    // The slack takes the last row and the closing tags, which go past `bytes`, so that appending
    // need not reallocate.
    page.reserve(bytes + 4096);
    int message = 0;
    while (page.size() < bytes) {
        page += QStringLiteral("<table width=\"85%\" border=1 bordercolor=#e1f2fd cellspacing=0 bgcolor=#e1f2fd>");
        // The size is checked before each row, so a table may end short of 20 rows. `message` runs
        // on across tables.
        for (int row = 0; row < 20 && page.size() < bytes; ++row, ++message) {
            // Message 65 gives user65, the time 14:05 and a phone number ending in 05.
            page += QStringLiteral(
                "<tr bgcolor=#f0f0f0><td width=\"20%\"><b>%1</b><br><font size=1 color=gray>12.03.2003 "
                "14:%2</font></td><td><a href=\"mailto:user%1@mail.example\">user%1</a>: \u041f\u0440\u043e\u0434"
                "\u0430\u043c \u0442\u0440\u0443\u0431\u044b &amp; \u0430\u0440\u043c\u0430\u0442\u0443\u0440"
                "\u0443, \u0446\u0435\u043d\u0430 &lt;100&gt; \u0440\u0443\u0431.<br>\u0422\u0435\u043b. 123-45-"
                "%2&nbsp;<i>(\u0432\u0435\u0447\u0435\u0440\u043e\u043c)</i></td></tr>")
                        .arg(message)
                        .arg(message % 60, 2, 10, QChar(u'0'));
        }
        page += QStringLiteral("</table><p><a name=write></a>");
    }
    page += QStringLiteral("<hr><a name=bot></a></body></html>");
    return page;
}

QString hostileMarkup(Hostile kind, int depth)
{
    const QString unit = kind == Hostile::NestedDivs ? QStringLiteral("<div>")
        : kind == Hostile::NestedFormatting          ? QStringLiteral("<b>")
        : kind == Hostile::NestedTables              ? QStringLiteral("<table><tr><td>")
                                                     : QStringLiteral("<table><td>");
    QString markup;
    // The exact final length: 3,000 nested tables of 15 characters each make 45,000.
    markup.reserve(unit.size() * depth);
    for (int i = 0; i < depth; ++i)
        markup += unit;
    return markup;
}

} // namespace nivaro::bench
