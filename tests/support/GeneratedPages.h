#pragma once

// Board pages of any size, shaped like the pages of each site kind: the fixed
// layout around a listing that repeats one entry until the page is big enough.

#include "catalogue/SiteKind.h"

#include <QString>

namespace nivaro::generated {

struct PageShape
{
    QString head;
    QString entry; // repeated
    QString tail;
};

inline PageShape shapeOf(SiteKind kind)
{
    const QString row
        = QStringLiteral("<tr><td><b>ООО «Лесторг»</b>, г. Вологда</td><td>Доска обрезная 50х150, сосна, 1 сорт. "
                         "Тел. (8172) 55-12-34 <a href=\"/ad?id=1\">подробнее</a></td></tr>\n");
    const QString table = QStringLiteral("<table width=\"100%\" border=\"1\">") + row + QStringLiteral("</table>\n");
    const QString layout = QStringLiteral("<table width=\"100%\"><tr><td>шапка</td></tr></table>\n");
    switch (kind) {
    case SiteKind::ZBookHost:
        return { layout.repeated(4)
                + QStringLiteral("<table border=\"1\"><tr><td><b>a</b><a>b</a><b>c</b><a>d</a><b>e</b></td></tr>"),
            row, QStringLiteral("</table>") };
    case SiteKind::LinkCatalogue:
        return { layout.repeated(2) + QStringLiteral("<table><tr><td>Заголовок</td></tr>"), row,
            QStringLiteral("</table>") };
    case SiteKind::EquipmentBoard:
        return { layout.repeated(2), table, QString() };
    case SiteKind::ForumSite:
        return { layout.repeated(6), table, QString() };
    case SiteKind::GuestbookHost:
        return { QStringLiteral("<p>шапка</p><a name=\"top\"></a>"),
            QStringLiteral("<table width=\"95%\"><tr><td><b>Андрей</b> (Челябинск)</td></tr>"
                           "<tr><td>Продаём арматуру А500С со склада.</td></tr></table><hr size=\"1\">\n"),
            QStringLiteral("<a name=\"write\"></a><form><input name=\"n\"></form>") };
    case SiteKind::WebForum:
        return { QStringLiteral("<p>шапка</p><hr>\n"),
            QStringLiteral(
                "<table width=\"100%\"><tr><td><font><b>Продам трубу 57х3,5</b></font>\n\n</td></tr></table>\n"),
            QStringLiteral("<hr><p>подвал</p>") };
    case SiteKind::CompanyBbs:
        return { QStringLiteral("<center>лого</center><hr>\n<center>меню</center><hr>\n"),
            QStringLiteral(
                "<center><table width=\"98%\"><tr><td>Продам швеллер 16П</td></tr></table></center>\n<hr>\n"),
            QStringLiteral("<p>подвал</p>") };
    case SiteKind::MetalExchange:
        return { QStringLiteral("<table><tr><td>лого</td></tr></table><table><tr><td>меню</td><td>"
                                "<table><tr><td>поиск</td></tr></table><table><tr><th>Дата</th></tr>"),
            QStringLiteral(
                "<tr bgcolor=\"#E1F2FD\"><td>15.03</td><td>Катанка 6,5 мм, Ст3</td><td>ООО «Промсталь»</td></tr>\n"),
            QStringLiteral("</table><table><tr><td>конец</td></tr></table></td></tr></table>") };
    case SiteKind::ListGuestbook:
        return { QStringLiteral("<div>шапка</div><div>меню</div><div><table><tr><td>бок</td><td><table>"), row,
            QStringLiteral("</table></td></tr></table></div>") };
    case SiteKind::TradeBoard:
        return { QStringLiteral("<h2>Доска</h2><center>описание</center><hr><form><input name=\"q\"></form>"
                                "<table border=\"1\">"),
            row, QStringLiteral("</table>") };
    case SiteKind::BuildersGuestbook:
    case SiteKind::NetGuestbook:
        return { QStringLiteral("<table><tr><td>шапка</td></tr></table><table><tr><td>Сообщения</td></tr>"), row,
            QStringLiteral("</table>") };
    }
    return {};
}

// A whole page of at least `characters` characters.
inline QString page(SiteKind kind, qsizetype characters)
{
    const PageShape shape = shapeOf(kind);
    QString markup = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Доска</title></head><body>");
    markup += shape.head;
    const qsizetype entries = qMax<qsizetype>(1, (characters - markup.size()) / shape.entry.size());
    markup.reserve(markup.size() + entries * shape.entry.size() + shape.tail.size() + 32);
    for (qsizetype i = 0; i < entries; ++i)
        markup += shape.entry;
    markup += shape.tail;
    markup += QStringLiteral("</body></html>");
    return markup;
}

} // namespace nivaro::generated
