/*
 * Builds the HTML text of the sample sites' pages: the board of each of twelve site kinds, plus
 * home, forum index, add, thanks, refusal and not-found pages. boardPage picks a page writer by
 * the context's site kind; the writer starts with head, or with forumFrame, which calls it, then
 * appends markup strictly in page order and closes the body itself. Text from ads and boards is
 * escaped once, on its way into the markup, while place, contacts, link and ownForm return
 * finished markup that must go in as it is. No state is kept between calls, so the same arguments
 * give the same page.
 */
#include "sampleboards/SamplePages.h"

#include "catalogue/SiteTable.h"
#include "sampleboards/HtmlText.h"

namespace nivaro::sample {

// Every page is written as the site it stands for writes its own, and the
// program's page rewriting counts on those shapes: which table holds the
// listing, which marker opens and closes it. The comments in each page say
// which piece the rewriting looks for; change a page only with them in mind.

namespace {

// For text that stands between tags; the name is short because nearly every inserted value passes
// through it. It differs from attr in asking for NumericReferences::Kept, so the two are not
// interchangeable: values inside quotes go through attr.
QString e(const QString& text)
{
    return escapeHtml(text, NumericReferences::Kept);
}

// An address put into an attribute.
QString attr(const QString& address)
{
    return escapeHtml(address);
}

// Takes the title as plain text and escapes it here, so callers must not pass it through e first.
// The charset is merely declared: whoever sends the page has to encode the string the same way, or
// the Cyrillic comes out garbled. New characters in the Windows-1251 pages should exist in that
// charset, as the long dash, the number sign and the angle quotes do. The html element is left
// open for the caller to close.
QString head(const QString& title, Charset charset)
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                          "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                          "charset=%1\">\n<title>%2</title></head>\n")
        .arg(QString::fromLatin1(charsetName(charset)), e(title));
}

// Phone, fax, e-mail and web address of an ad, each where it is given.
QString contacts(const SampleAd& ad)
{
    // Collecting the parts first and joining them at the end puts commas between given parts
    // alone. An ad with just a phone and a web address gives those two with one comma, and an ad
    // with no contact at all gives an empty string.
    QStringList parts;
    if (!ad.phone.isEmpty())
        parts << QStringLiteral("Тел.: %1").arg(e(ad.phone));
    if (!ad.fax.isEmpty())
        parts << QStringLiteral("факс: %1").arg(e(ad.fax));
    if (!ad.email.isEmpty())
        parts << QStringLiteral("E-mail: <a href=\"mailto:%1\">%2</a>").arg(attr(ad.email), e(ad.email));
    if (!ad.www.isEmpty())
        parts << QStringLiteral("WWW: %1").arg(e(ad.www));
    return parts.join(QStringLiteral(", "));
}

// The given ones of `parts`, between commas: an ad without a city or an
// address shows no stray comma or empty brackets.
QString commaList(const QStringList& parts, const QString& separator = QStringLiteral(", "))
{
    QStringList given = parts;
    // An empty string equals a null one in Qt, so this drops both kinds. Without it a city missing
    // before the address "Lenina 5" would give ", Lenina 5". A part made of spaces counts as
    // given.
    given.removeAll(QString());
    return given.join(separator);
}

// Escapes the city and the address itself, so the result goes into a page without another e.
// Escaped a second time, an ampersand in an address would show as its entity instead of as the
// character. With neither field given the result is empty, which placeInBrackets relies on.
QString place(const SampleAd& ad)
{
    return commaList({ e(ad.city), e(ad.address) });
}

// "(place)", or nothing for an ad without a place.
QString placeInBrackets(const SampleAd& ad)
{
    const QString where = place(ad);
    return where.isEmpty() ? QString() : QStringLiteral("(%1)").arg(where);
}

// Takes both arguments raw and escapes each for its own position. An address with a bare ampersand
// in its query is therefore right here, and one escaped beforehand would be wrong.
QString link(const QString& href, const QString& text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(attr(href), e(text));
}

// Links to the boards of the same site, in the order of the context's list. A viewPath carries no
// leading slash, so one is added to make the link independent of the current page's directory. The
// separator goes in unescaped, which is how two pages stack the links with line breaks.
QString boardMenu(const PageContext& c, const QString& separator = QStringLiteral(" | "))
{
    QStringList links;
    for (const SampleBoard& b : c.boards)
        links << link(QLatin1Char('/') + b.viewPath, b.caption);
    return links.join(separator);
}

// The forum is a site of its own with its own base address, so the link has to be absolute: a bare
// path would stay on the current site. The base address must end in a slash, because "forum/" is
// appended directly.
QString forumAddress(const PageContext& c)
{
    return c.sites.baseAddress(SiteKind::ForumSite) + QStringLiteral("forum/");
}

// A small form for the boards that take ads through a form of their own.
// `extra` goes right after the form tag. Plain lays the fields out without a
// table, for pages where every table counts as listing.
enum class FormLayout { Table, Plain };

// Both layouts send the same five fields (name, city, email, phone, text), so a page can change
// layout without changing what it posts. `action` is escaped here; `extra` is markup and goes in
// untouched, so its caller must have escaped any values in it. The Table layout adds one table to
// the page, which matters wherever tables are counted.
QString ownForm(const QString& action, const QString& extra = QString(), FormLayout layout = FormLayout::Table)
{
    if (layout == FormLayout::Plain) {
        return QStringLiteral("<form method=\"post\" action=\"%1\">%2\n"
                              "Имя: <input type=\"text\" name=\"name\" size=30> "
                              "Город: <input type=\"text\" name=\"city\" size=20><br>"
                              "E-mail: <input type=\"text\" name=\"email\" size=30> "
                              "Телефон: <input type=\"text\" name=\"phone\" size=20><br>"
                              "<textarea name=\"text\" rows=4 cols=60></textarea><br>"
                              "<input type=\"submit\" value=\"Отправить\"></form>\n")
            .arg(attr(action), extra);
    }
    return QStringLiteral("<form method=\"post\" action=\"%1\">%2\n"
                          "<table border=0 cellpadding=2>"
                          "<tr><td>Имя, фирма:</td><td><input type=\"text\" name=\"name\" size=40></td></tr>"
                          "<tr><td>Город:</td><td><input type=\"text\" name=\"city\" size=40></td></tr>"
                          "<tr><td>E-mail:</td><td><input type=\"text\" name=\"email\" size=40></td></tr>"
                          "<tr><td>Телефон:</td><td><input type=\"text\" name=\"phone\" size=40></td></tr>"
                          "<tr><td valign=top>Объявление:</td><td><textarea name=\"text\" rows=5 "
                          "cols=50></textarea></td></tr>"
                          "<tr><td></td><td><input type=\"submit\" value=\"Отправить\"></td></tr>"
                          "</table></form>\n")
        .arg(attr(action), extra);
}

// ZBookHost: a run of layout tables; the listing is the fifth table, whose
// first row is a title strip of bold texts and links.
QString zbookPage(const PageContext& c, const SampleBoard& b, int page)
{
    // Rounds up, and gives an empty book one page. If ZBookPageSize were 10, 21 ads would give (21
    // + 9) / 10 = 3 pages, 20 ads would give 2, and no ads would give 0, raised to 1 so that the
    // page strip and "page 1 of 1" still make sense.
    const int pages = qMax(1, (int(b.ads.size()) + ZBookPageSize - 1) / ZBookPageSize);
    // Left unescaped, because the places that use it, link and ownForm, escape the whole address
    // themselves.
    const QString dir = QStringLiteral("/cgi-bin/zbook/%1/").arg(b.key);
    QStringList pageLinks;
    for (int p = 1; p <= pages; ++p) {
        // The page being shown stands in the strip as bold text, the others as links. The strip is
        // built once and written twice, above and below the listing.
        pageLinks << (p == page ? QStringLiteral("<b>%1</b>").arg(p)
                                : link(dir + QStringLiteral("zbook%1.html").arg(p), QString::number(p)));
    }
    QString s = head(QStringLiteral("ZBook: ") + b.caption, Charset::Windows1251);
    s += QStringLiteral("<body bgcolor=\"#ffffff\" text=\"#000000\" link=\"#003399\" "
                        "background=\"/img/bg.gif\">\n");
    // Tables 1 to 4: banner, menu, the book's title, page numbers.
    s += QStringLiteral("<table width=\"100%\" border=0 cellspacing=0 cellpadding=4 bgcolor=\"#336699\">"
                        "<tr><td><font color=\"#ffffff\" size=4>ZBook — бесплатные гостевые книги</font>"
                        "</td><td align=right><font color=\"#ffffff\" size=2>Правила сайта</font></td>"
                        "</tr></table>\n");
    s += QStringLiteral("<table width=\"100%\" border=0 cellpadding=3><tr><td><font size=2>%1"
                        "</font></td></tr></table>\n")
             .arg(boardMenu(c));
    // The count is that of the whole book, not of the page shown.
    s += QStringLiteral("<table width=\"100%\" border=0><tr><td align=center><font size=5>%1</font>"
                        "<br>Записей в книге: %2</td></tr></table>\n")
             .arg(e(b.caption))
             .arg(b.ads.size());
    // The last of the four tables in front of the listing. Adding, removing or nesting a table
    // anywhere above the listing moves it away from fifth place, where the rewriting expects it.
    s += QStringLiteral("<table width=\"100%\" border=0><tr><td>Страницы: %1</td></tr></table>\n")
             .arg(pageLinks.join(QLatin1Char(' ')));
    // Table 5: the listing. Its first row: bold texts and links only.
    s += QStringLiteral("<table width=\"95%\" border=0 cellspacing=1 cellpadding=5 align=center "
                        "bgcolor=\"#cccccc\">\n"
                        "<tr bgcolor=\"#336699\"><td><b>Гостевая книга</b> %1 <b>Записи</b> "
                        "%2 <b>%3</b></td></tr>\n")
             .arg(link(dir + QStringLiteral("zbook1.html#add"), QStringLiteral("Написать")),
                 link(dir + QStringLiteral("zbook1.html"), QStringLiteral("Обновить")),
                 QStringLiteral("Страница %1 из %2").arg(page).arg(pages));
    // `page` counts from 1, so the caller must pass at least 1: a lower value would start the loop
    // at a negative index. With a page size of 10, page 2 would show indexes 10 to 19. A page
    // beyond the last leaves the listing with its title strip and no entries, as the loop's bound
    // is then at or below its start.
    const int first = (page - 1) * ZBookPageSize;
    for (int i = first; i < qMin(int(b.ads.size()), first + ZBookPageSize); ++i) {
        const SampleAd& ad = b.ads[i];
        // The values are passed to one arg call on purpose: it fills the markers in a single pass
        // and does not look at the inserted text again. An ad whose text contains "%4" keeps it as
        // typed, while with chained calls a later one would take it for a marker. The other
        // listings pass ad fields the same way. Percent signs in the widths are harmless, as a
        // quote and not a digit follows them.
        s += QStringLiteral("<tr bgcolor=\"#ffffff\"><td><b>%1</b> <font size=2 color=\"#666666\">"
                            "%2</font><br>%3<br><font size=2>%4</font></td></tr>\n")
                 .arg(e(ad.name), commaList({ placeInBrackets(ad), e(ad.date) }, QStringLiteral(" ")), e(ad.text),
                     contacts(ad));
    }
    s += QStringLiteral("</table>\n");
    // Tables 6 and 7: page numbers again, and the add form.
    s += QStringLiteral("<table width=\"100%\" border=0><tr><td>Страницы: %1</td></tr></table>\n")
             .arg(pageLinks.join(QLatin1Char(' ')));
    // The form posts to the address of page 1 whichever page is open. Its own table comes inside
    // this one, after the listing, so it does not disturb the count up to the fifth table.
    s += QStringLiteral("<a name=\"add\"></a><table width=\"95%\" align=center border=0><tr><td>"
                        "<b>Добавить запись</b>%1</td></tr></table>\n")
             .arg(ownForm(dir + QStringLiteral("zbook1.html")));
    s += QStringLiteral("<p align=center><font size=1>© ZBook</font></p></body></html>\n");
    return s;
}

// LinkCatalogue: three tables; the third holds the rubric: a title row, a row
// of breadcrumbs and counts, then one row per ad.
QString linkCataloguePage(const PageContext& c, const SampleBoard& b)
{
    // The key has the form "db/category": "metal/12" would split into db "metal" and category
    // "12". A key without a slash gives an empty category, not an error. linkCatalogueAddPage
    // splits it the same way, and the two must stay in step.
    const QString db = b.key.section(QLatin1Char('/'), 0, 0);
    const QString category = b.key.section(QLatin1Char('/'), 1, 1);
    // Written with bare ampersands, since link escapes the address when it is put into the page
    // below.
    const QString addAddress = QStringLiteral("/?action=add&db=%1&category=%2").arg(db, category);
    QString s = head(QStringLiteral("Деловой каталог: ") + b.caption, Charset::Windows1251);
    s += QStringLiteral("<body bgcolor=\"#ffffff\" text=\"#000000\" link=\"#0000cc\" vlink=\"#551a8b\">\n");
    s += QStringLiteral("<table width=\"100%\" border=0 cellpadding=6 bgcolor=\"#003366\"><tr>"
                        "<td><font color=\"#ffffff\" size=5><b>Деловой каталог</b></font></td>"
                        "<td align=right><font color=\"#ffffff\" size=2>Правила сайта</font></td>"
                        "</tr></table>\n");
    s += QStringLiteral("<table width=\"100%\" border=0 cellpadding=4 bgcolor=\"#e0e0e0\"><tr><td>"
                        "<font size=2>Разделы: %1</font></td></tr></table>\n")
             .arg(boardMenu(c));
    // %1 stands twice, in the title row and at the end of the breadcrumbs, and the first arg call
    // fills both along with %2. Each later call takes the lowest marker left, so the count goes to
    // %3 and the add link to %4; swapping the calls would swap the values. The breadcrumb row has
    // two cells, which is why the title and the ads span two columns.
    s += QStringLiteral("<table width=\"100%\" border=0 cellspacing=0 cellpadding=6>\n"
                        "<tr><td colspan=2 bgcolor=\"#003366\"><font color=\"#ffffff\"><b>%1</b></font>"
                        "</td></tr>\n"
                        "<tr><td width=\"30%\"><font size=2>%2 » %1</font></td><td align=right>"
                        "Объявлений: %3 · %4</td></tr>\n")
             .arg(e(b.caption), link(QStringLiteral("/"), QStringLiteral("Главная")))
             .arg(b.ads.size())
             .arg(link(addAddress, QStringLiteral("Добавить объявление")));
    for (const SampleAd& ad : b.ads) {
        // One row per ad, with nothing between the rows, keeps the rubric a plain sequence after
        // its two leading rows. An ad without a place or contacts leaves an empty line, not a
        // missing row.
        s += QStringLiteral("<tr><td colspan=2 bgcolor=\"#f4f8ff\"><b>%1</b> <font size=2>"
                            "[%2]</font><br>%3<br><font size=2>%4<br>%5</font></td></tr>\n")
                 .arg(e(ad.name), e(ad.date), e(ad.text), place(ad), contacts(ad));
    }
    s += QStringLiteral("</table>\n<p align=center><font size=1>Каталог обновляется "
                        "ежедневно</font></p></body></html>\n");
    return s;
}

// EquipmentBoard: two tables of site frame, then one table per ad.
QString equipmentPage(const PageContext& c, const SampleBoard& b)
{
    QString s = head(QStringLiteral("Конверсия: ") + b.caption, Charset::Windows1251);
    s += QStringLiteral("<body bgcolor=\"#f0f0f0\" text=\"#000000\" background=\"/img/bg.gif\">\n");
    // First of the two frame tables. The menu below is the second, so the ads begin at the third,
    // from which the rewritten page keeps everything. A further table up here would push part of
    // the frame into the listing.
    s += QStringLiteral("<table width=\"100%\" border=0 bgcolor=\"#404080\"><tr><td><font "
                        "color=\"#ffffff\" size=5>Конверсия-Инфо</font><br><font color=\"#ffffff\" "
                        "size=2>Правила сайта</font></td></tr></table>\n");
    s += QStringLiteral("<table width=\"100%\" border=0><tr><td>%1 | %2 | %3</td></tr></table>\n")
             .arg(boardMenu(c), link(QStringLiteral("/new.htm"), QStringLiteral("Добавить объявление")),
                 link(forumAddress(c), QStringLiteral("Форум")));
    // Counts by index because each ad shows a number derived from its position.
    for (qsizetype i = 0; i < b.ads.size(); ++i) {
        const SampleAd& ad = b.ads[i];
        // Ads are kept newest first, so the number runs downwards: of 5 ads the top one is 5 - 0 =
        // 5 and the last 5 - 4 = 1. An ad put on top gets the next number and the older ones keep
        // theirs. The number has an arg call of its own ahead of the text; being digits alone, it
        // cannot bring in a marker that the second call would fill.
        s += QStringLiteral("<table width=\"90%\" border=1 cellspacing=0 cellpadding=4 align=center>"
                            "<tr><td bgcolor=\"#dde0ee\"><b>№ %1</b> %2 — %3</td></tr>"
                            "<tr><td>%4<br><font size=2>%5</font></td></tr></table><br>\n")
                 .arg(b.ads.size() - i)
                 .arg(e(ad.date), commaList({ e(ad.name), place(ad) }), e(ad.text), contacts(ad));
    }
    // A last table of its own, so that the forum stays reachable from the
    // rewritten page, which keeps every table from the third on.
    s += QStringLiteral("<table width=\"90%\" border=0 align=center><tr><td>Вопросы по объявлениям: %1"
                        "</td></tr></table>\n")
             .arg(link(forumAddress(c), QStringLiteral("Промфорум")));
    s += QStringLiteral("<p align=center><font size=1>Конверсия-Инфо, доска объявлений</font></p>"
                        "</body></html>\n");
    return s;
}

// GuestbookHost: the entries stand between the first named anchor and the
// anchor "write" in front of the add form.
QString guestbookHostPage(const PageContext&, const SampleBoard& b)
{
    QString s = head(QStringLiteral("Гостевая книга: ") + b.caption, Charset::Windows1251);
    // A dark page with light entries: the rewritten page keeps these colours
    // under a white caption heading.
    s += QStringLiteral("<body bgcolor=\"#5c4a30\" text=\"#333300\" link=\"#663300\" vlink=\"#663300\">\n"
                        "<center><font size=5 color=\"#ffeecc\"><b>%1</b></font><br><font size=2 color=\"#ffeecc\">"
                        "Гостевая книга № %2 · <a href=\"#write\">Добавить запись</a> · Правила сайта"
                        "</font></center>\n<hr>\n")
             .arg(e(b.caption), e(b.key));
    // Has to be the first named anchor of the page; the link above it merely points to an anchor
    // and does not name one. Without this line the first name would be that of the newest entry,
    // inside its table cell, and the cut would begin in the middle of a table. On an empty board
    // it would be "write", leaving no start distinct from the end.
    s += QStringLiteral("<a name=\"entries\"></a>\n");
    for (qsizetype i = 0; i < b.ads.size(); ++i) {
        const SampleAd& ad = b.ads[i];
        // The entry anchors are numbered from the bottom: with 3 entries they run m3, m2, m1, so
        // an entry keeps its anchor when a newer one is put above it. They come after "entries"
        // and differ from "write", so they disturb neither end of the cut.
        s += QStringLiteral("<table width=\"90%\" align=center border=0 cellpadding=6 "
                            "bgcolor=\"#f5f0dc\"><tr><td><a name=\"m%1\"></a><b>%2</b> <font size=2>"
                            "(%3)</font><br>%4<br><font size=2>%5</font></td></tr></table><br>\n")
                 .arg(b.ads.size() - i)
                 .arg(e(ad.name), commaList({ place(ad), e(ad.date) }), e(ad.text), contacts(ad));
    }
    // Ends the entries, so the form stays outside them. The form is sent with GET, where the
    // browser replaces any query in the action address with the form's fields; the action and the
    // book's id therefore travel as hidden inputs. The field for the ad's text is called "message"
    // here, unlike "text" in ownForm.
    s += QStringLiteral("<a name=\"write\"></a>\n<hr>\n<center><b>Добавить запись</b>\n"
                        "<form method=\"get\" action=\"/cgi-bin/gb_add\">"
                        "<input type=\"hidden\" name=\"action\" value=\"add\">"
                        "<input type=\"hidden\" name=\"id\" value=\"%1\">\n"
                        "<table border=0><tr><td>Имя:</td><td><input type=\"text\" name=\"name\" "
                        "size=40></td></tr><tr><td>E-mail:</td><td><input type=\"text\" "
                        "name=\"email\" size=40></td></tr><tr><td valign=top>Сообщение:</td><td>"
                        "<textarea name=\"message\" rows=5 cols=50></textarea></td></tr>"
                        "<tr><td></td><td><input type=\"submit\" value=\"Добавить\"></td></tr></table>"
                        "</form></center>\n<p align=center><font size=1>Гостевые книги для всех"
                        "</font></p></body></html>\n")
             .arg(attr(b.key));
    return s;
}

// WebForum: the messages run from the first rule line to the last closing
// of bold inside font, the message count under the list. Tables are written
// 100% wide, with the quote after the "%".
QString webForumPage(const PageContext& c, const SampleBoard& b)
{
    QString s = head(QStringLiteral("Вечевик: ") + b.caption, Charset::Windows1251);
    // The rule line at the end of this piece is the first on the page and opens the messages. The
    // banner and the menu must stay free of rule lines, or the cut would start too early.
    s += QStringLiteral("<body bgcolor=\"#e8e8e8\" text=\"#000000\" link=\"#000080\">\n"
                        "<table width=\"100%\" border=0 cellpadding=4 bgcolor=\"#000080\"><tr><td>"
                        "<font color=\"#ffffff\" size=4><b>Вечевик</b></font> <font color=\"#ffffff\" "
                        "size=2>Правила сайта</font></td></tr></table>\n"
                        "<center><font size=4>%1</font><br>%2 · <a href=\"#post\">Написать сообщение"
                        "</a></center>\n<hr>\n")
             .arg(e(b.caption), boardMenu(c, QStringLiteral(" · ")));
    for (const SampleAd& ad : b.ads) {
        // Each name closes bold inside font, the very sequence that marks the end of the list.
        // This works because the last such closing counts, and the message count further down
        // supplies it, on an empty board too.
        s += QStringLiteral("<table width=\"100%\" border=0 cellspacing=0 cellpadding=4 "
                            "bgcolor=\"#ffffff\"><tr bgcolor=\"#c8d0e8\"><td><font size=2><b>%1</b>"
                            "</font> — %2</td></tr><tr><td>%3<br><font size=2>%4</font></td></tr>"
                            "</table><br>\n")
                 .arg(e(ad.name), commaList({ place(ad), e(ad.date) }), e(ad.text), contacts(ad));
    }
    // The rewriting keeps two characters after the last "</b></font>": a line
    // break, as the board writes it, and not the start of a closing tag.
    s += QStringLiteral("<p align=center><font size=2><b>Сообщений на доске: %1</b></font>\n\n</p>\n<hr>\n")
             .arg(b.ads.size());
    // Nothing from here on may close bold directly inside font, or the end of the messages would
    // move down past the form. The form has no bold text and the footer uses font alone.
    s += QStringLiteral("<a name=\"post\"></a><center>%1</center>\n<p align=center><font size=1>"
                        "Форум на движке «Вечевик»</font></p></body></html>\n")
             .arg(ownForm(QLatin1Char('/') + b.viewPath));
    return s;
}

// CompanyBbs: the board stands after the second rule line, inside a centring
// block, with rule lines between the messages, and ends before the last
// rule line. Rule lines are written bare ("<hr>"); tables 98% wide.
QString companyBbsPage(const PageContext& c, const SampleBoard& b)
{
    QString s = head(QStringLiteral("Альфа-Интек: доска объявлений"), Charset::Windows1251);
    // Contains exactly two rule lines, one on each side of the menu. The centring block opened
    // after the second stays open across the messages and is closed after the loop.
    s += QStringLiteral("<body bgcolor=\"#ffffff\" text=\"#000000\" link=\"#993300\">\n"
                        "<table width=\"100%\" border=0><tr><td><font size=5 color=\"#993300\">"
                        "Альфа-Интек</font><br>металлопрокат со склада · Правила сайта</td></tr>"
                        "</table>\n<hr>\n<center>%1 | %2 | %3</center>\n<hr>\n<center>\n"
                        "<font size=4>Доска объявлений «%4»</font><br><br>\n")
             .arg(link(QStringLiteral("/"), QStringLiteral("О компании")),
                 link(QStringLiteral("/#price"), QStringLiteral("Прайс-лист")),
                 link(forumAddress(c), QStringLiteral("Форум")), e(b.caption));
    for (qsizetype i = 0; i < b.ads.size(); ++i) {
        const SampleAd& ad = b.ads[i];
        // A rule line goes between messages, not before the first. With 3 ads the page has 2 rule
        // lines at the top, 2 between messages and 1 at the end, 5 in all; with no ads it has 3,
        // so the second and the last remain different lines and still enclose the board.
        if (i > 0)
            s += QStringLiteral("<hr>\n");
        s += QStringLiteral("<table width=\"98%\" border=1 cellspacing=0 cellpadding=4 "
                            "bgcolor=\"#f4f4ff\"><tr><td><b>%1</b> %2<br>%3<br><font size=2>%4"
                            "</font></td></tr></table>\n")
                 .arg(e(ad.name), commaList({ placeInBrackets(ad), e(ad.date) }), e(ad.text), contacts(ad));
    }
    // Closes the centring block and writes the last rule line. The newest ad comes first, so its
    // date is that of the latest update. The check for an empty list is needed because first() may
    // not be called on one; the date is then left blank.
    s += QStringLiteral("</center>\n<p><font size=1>Последнее обновление: %1</font></p>\n<hr>\n")
             .arg(b.ads.isEmpty() ? QString() : e(b.ads.first().date));
    // Placed below the last rule line to keep the form out of the board. Neither the form nor the
    // address after it may contain a rule line, which would become the new last one.
    s += ownForm(QLatin1Char('/') + b.viewPath);
    s += QStringLiteral("<address>Альфа-Интек, Екатеринбург</address></body></html>\n");
    return s;
}

// MetalExchange: the second table of the page is the layout; its first row
// holds the menu cell and the content cell. In the content: tabs, the offers
// (title row, column headings, offers on light blue), and the add form.
QString metalExchangePage(const PageContext& c, const SampleBoard& b)
{
    QString s = head(QStringLiteral("Уральская биржа металла"), Charset::Windows1251);
    s += QStringLiteral("<body bgcolor=\"#ffffff\" text=\"#000000\" link=\"#003399\">\n"
                        "<table width=\"100%\" border=0 cellpadding=6 bgcolor=\"#1f5f9f\"><tr><td>"
                        "<font color=\"#ffffff\" size=5>Уральская биржа металла</font></td>"
                        "<td align=right><font color=\"#ffffff\" size=2>Правила сайта</font></td>"
                        "</tr></table>\n");
    // Opens the layout table, its row, the finished menu cell and then the content cell, which
    // stays open. The tabs, the offers and the form are all nested in that cell until it is closed
    // near the end of the function.
    s += QStringLiteral("<table width=\"100%\" border=0 cellspacing=0 cellpadding=0><tr>\n"
                        "<td width=180 valign=top bgcolor=\"#e1f2fd\"><font size=2>Разделы:<br>%1"
                        "<br>Котировки<br>Аналитика</font></td>\n<td valign=top>\n")
             .arg(boardMenu(c, QStringLiteral("<br>")));
    // The same board links as in the menu cell, this time side by side as tabs. This table must
    // come before the offers, in the order the content cell is expected to have.
    s += QStringLiteral("<table width=\"100%\" border=0 cellpadding=4><tr><td>%1</td></tr></table>\n")
             .arg(boardMenu(c, QStringLiteral(" | ")));
    // Four columns: date, firm, offer, phone with place. The title row spans all of them, and the
    // rows in the loop must go on having four cells to fit under the headings.
    s += QStringLiteral("<table width=\"100%\" border=0 cellspacing=1 cellpadding=3 bgcolor=\"#8fb8dd\">\n"
                        "<tr><td colspan=4 bgcolor=\"#1f5f9f\"><font color=\"#ffffff\"><b>Предложения: "
                        "%1</b></font></td></tr>\n"
                        "<tr bgcolor=\"#b0d0ee\"><td><b>Дата</b></td><td><b>Фирма, контакт</b></td>"
                        "<td><b>Предложение</b></td><td><b>Телефон, адрес</b></td></tr>\n")
             .arg(e(b.caption));
    for (qsizetype i = 0; i < b.ads.size(); ++i) {
        const SampleAd& ad = b.ads[i];
        // Rows at even positions (0, 2, 4) are light blue and the odd ones white. The blue is in
        // capitals here and in small letters on the menu cell and the form, so a case-sensitive
        // search tells offers from the rest. Phone and e-mail have cells of their own, so contacts
        // is not used, and fax and web address do not appear on this page. An ad without e-mail
        // gets no link, as an empty one would lead nowhere.
        s += QStringLiteral("<tr bgcolor=\"%1\"><td nowrap>%2</td><td><b>%3</b><br>%4</td><td>%5</td>"
                            "<td>%6<br>%7</td></tr>\n")
                 .arg(i % 2 == 0 ? QStringLiteral("#E1F2FD") : QStringLiteral("#ffffff"), e(ad.date), e(ad.name),
                     ad.email.isEmpty()
                         ? QString()
                         : QStringLiteral("<a href=\"mailto:%1\">%2</a>").arg(attr(ad.email), e(ad.email)),
                     e(ad.text), e(ad.phone), place(ad));
    }
    s += QStringLiteral("</table>\n");
    // A GET form, so the board's key and the kind of update go as hidden inputs; a query in the
    // action address would be dropped on sending. The field names (e_mail, phones, message) are
    // this site's own and differ from those of ownForm, and there is an address field but none for
    // the city.
    s += QStringLiteral("<table width=\"100%\" border=0 cellpadding=4 bgcolor=\"#e1f2fd\"><tr><td>"
                        "<b>Добавить предложение</b>\n<form method=\"get\" action=\"/message.php\">"
                        "<input type=\"hidden\" name=\"update_type\" value=\"insert\">"
                        "<input type=\"hidden\" name=\"board\" value=\"%1\">\n"
                        "Фирма, контакт: <input type=\"text\" name=\"name\" size=30> "
                        "E-mail: <input type=\"text\" name=\"e_mail\" size=20><br>"
                        "Телефоны: <input type=\"text\" name=\"phones\" size=20> "
                        "Адрес: <input type=\"text\" name=\"address\" size=30>"
                        "<input type=\"hidden\" name=\"contact_to\" value=\"\"><br>"
                        "<textarea name=\"message\" rows=3 cols=60></textarea><br>"
                        "<input type=\"submit\" value=\"Добавить\"></form></td></tr></table>\n")
             .arg(attr(b.key));
    // Closes the content cell, the row and the layout table opened before the tabs. It has to come
    // after the form for the form to remain part of the content.
    s += QStringLiteral("</td></tr></table>\n<p align=center><font size=1>© Уральская биржа металла"
                        "</font></p></body></html>\n");
    return s;
}

// ListGuestbook: the third division holds a table whose first row has a
// rubric column and the book's column; in the latter the book's table:
// title, add link, heading, spacer, page numbers, spacer, then the entries.
QString listGuestbookPage(const PageContext& c, const SampleBoard& b)
{
    QString s = head(QStringLiteral("Стройпортал: ") + b.caption, Charset::Windows1251);
    // Two divisions are opened and closed here and a third is opened for the book. Another
    // division ahead of it, or one wrapped around the page, would change which is third.
    s += QStringLiteral("<body bgcolor=\"#ffffff\" text=\"#000000\" link=\"#993300\">\n"
                        "<div align=center><font size=5>Стройпортал</font> · <font size=2>Правила "
                        "сайта</font></div>\n"
                        "<div align=center>%1 | Каталог | Гостевые книги</div>\n<div>\n")
             .arg(link(QStringLiteral("/"), QStringLiteral("Главная")));
    // The rubric cell is complete, the book's cell is left open. Both must stay in the first row,
    // rubrics first, since the book is found by its column.
    s += QStringLiteral("<table width=\"100%\" border=0 cellpadding=4><tr>\n"
                        "<td width=160 valign=top bgcolor=\"#f0e0c0\"><font size=2>Рубрики:<br>%1"
                        "<br>Кровля<br>Отделка</font></td>\n<td valign=top>\n")
             .arg(boardMenu(c, QStringLiteral("<br>")));
    // Six rows stand ahead of the entries: title, add link, heading with the count, spacer, page
    // numbers, spacer. The first entry is therefore the seventh row, and a row added or dropped
    // here shifts them all. The page number is fixed at 1 because the loop below writes the whole
    // book on one page. Each row spans the two columns an entry has.
    s += QStringLiteral("<table width=\"100%\" border=0 cellspacing=1 cellpadding=4 bgcolor=\"#c0c0c0\">\n"
                        "<tr bgcolor=\"#ffcc66\"><td colspan=2><b>Гостевая книга: %1</b></td></tr>\n"
                        "<tr bgcolor=\"#ffffff\"><td colspan=2><a href=\"#add\">Добавить запись</a></td></tr>\n"
                        "<tr bgcolor=\"#eeeeee\"><td colspan=2><b>Записи гостевой книги</b> (%2)</td></tr>\n"
                        "<tr><td colspan=2 height=4></td></tr>\n"
                        "<tr bgcolor=\"#ffffff\"><td colspan=2>Страницы: <b>1</b></td></tr>\n"
                        "<tr><td colspan=2 height=4></td></tr>\n")
             .arg(e(b.caption))
             .arg(b.ads.size());
    for (const SampleAd& ad : b.ads) {
        s += QStringLiteral("<tr bgcolor=\"#ffffff\"><td width=\"25%\" valign=top><b>%1</b><br>%2<br>"
                            "<font size=2>%3</font></td><td valign=top>%4<br><font size=2>%5</font>"
                            "</td></tr>\n")
                 .arg(e(ad.name), place(ad), e(ad.date), e(ad.text), contacts(ad));
    }
    // Closes from the inside out: the book's table, its cell with the row and outer table, then
    // the third division. The form gets a fourth division, so its table is not mixed up with the
    // book's.
    s += QStringLiteral("</table>\n</td></tr></table>\n</div>\n<div><a name=\"add\"></a>%1</div>\n"
                        "</body></html>\n")
             .arg(ownForm(QLatin1Char('/') + b.viewPath));
    return s;
}

// BuildersGuestbook: the menu table and the entries table each open with a
// row the rewriting drops. The entries and the form colour their own text,
// because the rewritten page's text colour is white. The form is laid out
// without a table: the page is shown in quirks mode, where a table takes its
// text colour from the body, not from the font around it, and its labels
// would be white on the form's light background.
QString buildersGuestbookPage(const PageContext&, const SampleBoard& b)
{
    QString s = head(QStringLiteral("Гостевая книга строителей"), Charset::Windows1251);
    // The banner is a row of the menu table and not a table of its own, because it is the row that
    // gets dropped; the links in the second row stay. A separate banner table would also make the
    // entries the third table instead of the second.
    s += QStringLiteral("<body bgcolor=\"#d8d0c0\" text=\"#202020\" link=\"#7a3d00\">\n"
                        "<table width=\"100%\" border=0 cellpadding=4>"
                        "<tr><td bgcolor=\"#7a3d00\"><font color=\"#ffffff\" size=5>СтройДвор</font> "
                        "<font color=\"#ffffff\" size=2>Правила сайта</font></td></tr>"
                        "<tr><td bgcolor=\"#eeeeee\"><font color=\"#000000\">%1 | %2</font></td></tr>"
                        "</table>\n")
             .arg(link(QStringLiteral("/"), QStringLiteral("Главная")),
                 link(QStringLiteral("#add"), QStringLiteral("Написать в книгу")));
    // The title row takes the place of the row that is dropped. Without it the newest entry would
    // be lost from the rewritten page.
    s += QStringLiteral("<table width=\"90%\" border=0 cellspacing=2 cellpadding=6 align=center>\n"
                        "<tr><td bgcolor=\"#7a3d00\"><font color=\"#ffffff\"><b>Гостевая книга "
                        "строителей</b></font></td></tr>\n");
    for (const SampleAd& ad : b.ads) {
        // The font tag encloses the whole cell, name to contacts, so that no part of the entry
        // falls back to the white body colour on its light background.
        s += QStringLiteral("<tr><td bgcolor=\"#fffaf0\"><font color=\"#000000\"><b>%1</b> %2"
                            "<br>%3<br><font size=2>%4</font></font></td></tr>\n")
                 .arg(e(ad.name), commaList({ placeInBrackets(ad), e(ad.date) }), e(ad.text), contacts(ad));
    }
    // The table around the form gives it the light background, and the font tag inside its cell
    // colours the labels. The Plain layout puts no further table between that font tag and the
    // labels, so the colour reaches them.
    s += QStringLiteral("</table>\n<a name=\"add\"></a><center><table bgcolor=\"#fffaf0\"><tr><td>"
                        "<font color=\"#000000\">%1</font></td></tr></table></center>\n"
                        "</body></html>\n")
             .arg(ownForm(QLatin1Char('/') + b.viewPath, QString(), FormLayout::Plain));
    return s;
}

// NetGuestbook: kept whole; only recoloured. It has a background image.
QString netGuestbookPage(const PageContext&, const SampleBoard& b)
{
    // The title shows the book's key, the heading below its caption. head escapes the key along
    // with the rest of the title.
    QString s = head(QStringLiteral("Гостевая книга ") + b.key, Charset::Windows1251);
    s += QStringLiteral("<body background=\"/img/bg.gif\" bgcolor=\"#ffffe0\" text=\"#800000\" "
                        "link=\"#0000ff\">\n<h3 align=center>Гостевая книга «%1»</h3>\n"
                        "<p align=center><a href=\"#add\">Оставить сообщение</a></p>\n"
                        "<table width=\"90%\" align=center border=1 cellspacing=0 cellpadding=5 "
                        "bgcolor=\"#fffff0\">\n")
             .arg(e(b.caption));
    // As the page is kept whole, no marker or table count depends on these rows; their two cells
    // just have to match from one entry to the next.
    for (const SampleAd& ad : b.ads) {
        s += QStringLiteral("<tr><td width=\"30%\" valign=top><b>%1</b><br>%2<br><font size=2>%3</font>"
                            "</td><td valign=top>%4<br><font size=2>%5</font></td></tr>\n")
                 .arg(e(ad.name), place(ad), e(ad.date), e(ad.text), contacts(ad));
    }
    s += QStringLiteral("</table>\n<a name=\"add\"></a><center>%1</center>\n"
                        "<p align=center><font size=1>Гостевые книги NetBook</font></p></body></html>\n")
             .arg(ownForm(QLatin1Char('/') + b.viewPath));
    return s;
}

// TradeBoard: a heading, a centred line under it, the listing as the first
// table (one inner table per ad), a rule line, then the add form.
QString tradeBoardPage(const PageContext& c, const SampleBoard& b)
{
    QString s = head(QStringLiteral("Промторг: ") + b.caption, Charset::Windows1251);
    // Heading and centred line are written without a table, so that the listing opened next is the
    // first one on the page.
    s += QStringLiteral("<body bgcolor=\"#ffffff\" text=\"#000000\" background=\"/img/bg.gif\">\n"
                        "<h2 align=center>Доска объявлений «Промторг»</h2>\n"
                        "<center>Раздел: %1 · %2 · Правила сайта</center>\n")
             .arg(e(b.caption), boardMenu(c, QStringLiteral(" · ")));
    // The outer table and its single cell stay open while the loop nests one table per ad in them.
    // Closing it sooner would leave the ads outside the first table.
    s += QStringLiteral("<table width=\"90%\" align=center border=1 cellspacing=0 cellpadding=6><tr><td>\n");
    for (const SampleAd& ad : b.ads) {
        s += QStringLiteral("<table width=\"100%\" border=1 cellspacing=0 cellpadding=4><tr><td><b>%1</b>"
                            " — %2<br>%3<br><font size=2>%4</font></td></tr></table><br>\n")
                 .arg(e(ad.name), commaList({ place(ad), e(ad.date) }), e(ad.text), contacts(ad));
    }
    // The forum link gets a row of the listing's own table, so it belongs to the listing and goes
    // wherever that goes. The rule line must follow the table directly, as it separates the
    // listing from the form.
    s += QStringLiteral("</td></tr><tr><td>Обсуждение оборудования: %1</td></tr></table>\n<hr>\n")
             .arg(link(forumAddress(c), QStringLiteral("Промфорум")));
    s += ownForm(QLatin1Char('/') + b.viewPath);
    // A second forum link, outside the listing and below the form.
    s += QStringLiteral("<p align=center>%1</p></body></html>\n")
             .arg(link(forumAddress(c), QStringLiteral("Форум о промышленном оборудовании")));
    return s;
}

// ForumSite: six tables of forum frame, then one table per topic or post.
QString forumFrame(const PageContext& c, const QString& title, const QString& crumbs, const QString& columns)
{
    // The forum declares UTF-8 where the board pages of the other kinds declare Windows-1251, so
    // the short pages further down choose their charset by the same rule.
    QString s = head(title, Charset::Utf8);
    s += QStringLiteral("<body bgcolor=\"#f5f5f5\" text=\"#000000\" link=\"#224488\">\n");
    s += QStringLiteral("<table width=\"100%\" bgcolor=\"#224488\"><tr><td><font color=\"#ffffff\" "
                        "size=5>Промфорум</font></td></tr></table>\n");
    s += QStringLiteral("<table width=\"100%\"><tr><td align=right><font size=2>Вход · Регистрация · "
                        "Правила сайта</font></td></tr></table>\n");
    s += QStringLiteral("<table width=\"100%\"><tr><td>%1</td></tr></table>\n").arg(crumbs);
    s += QStringLiteral("<table width=\"100%\"><tr><td><form method=\"get\" action=\"/forum/\">"
                        "Поиск: <input type=\"text\" name=\"q\"></form></td></tr></table>\n");
    s += QStringLiteral("<table width=\"100%\"><tr><td><b>%1</b></td></tr></table>\n").arg(e(title));
    // The sixth and last table of the frame; whatever table the caller writes next is the first
    // topic or post. The column headings are a table apart from the rows, so the callers repeat
    // the same cell widths to keep the columns in line.
    s += QStringLiteral("<table width=\"100%\" bgcolor=\"#dde4f0\"><tr>%1</tr></table>\n").arg(columns);
    Q_UNUSED(c);
    return s;
}

// One topic stands for one board: each ad is a post, and the board's caption is the topic's title.
QString forumTopicPage(const PageContext& c, const SampleBoard& b)
{
    // The caption is passed raw as the title but escaped in the breadcrumbs, because forumFrame
    // escapes the one and not the other.
    QString s = forumFrame(c, b.caption,
        link(QStringLiteral("/forum/"), QStringLiteral("Промфорум")) + QStringLiteral(" » ") + e(b.caption),
        QStringLiteral("<td width=\"25%\">Автор</td><td>Сообщение</td>"));
    for (const SampleAd& ad : b.ads) {
        // The author cell's 25% repeats the width given in the column headings above. One table
        // per post, directly after the frame, is what makes post n the table number 6 + n.
        s += QStringLiteral("<table width=\"100%\" border=1 cellspacing=0 cellpadding=5 bgcolor=\"#ffffff\">"
                            "<tr><td width=\"25%\" valign=top><b>%1</b><br>%2<br><font size=2>%3</font>"
                            "</td><td valign=top>%4<br><font size=2>%5</font></td></tr></table>\n")
                 .arg(e(ad.name), place(ad), e(ad.date), e(ad.text), contacts(ad));
    }
    // The reply form uses the Plain layout in a division, because a table here would count as one
    // more post.
    s += QStringLiteral("<div><b>Ответить</b>%1</div></body></html>\n")
             .arg(ownForm(QLatin1Char('/') + b.viewPath, QString(), FormLayout::Plain));
    return s;
}

} // namespace

// `page` matters for ZBookHost alone; the other kinds put all their ads on one page. The board
// must belong to the context's site, as its key and viewPath are written into that site's links
// and forms.
QString boardPage(const PageContext& c, const SampleBoard& b, int page)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // newly added kind that has no page writer yet.
    switch (c.kind) {
    case SiteKind::ZBookHost:
        return zbookPage(c, b, page);
    case SiteKind::LinkCatalogue:
        return linkCataloguePage(c, b);
    case SiteKind::EquipmentBoard:
        return equipmentPage(c, b);
    case SiteKind::GuestbookHost:
        return guestbookHostPage(c, b);
    case SiteKind::WebForum:
        return webForumPage(c, b);
    case SiteKind::CompanyBbs:
        return companyBbsPage(c, b);
    case SiteKind::MetalExchange:
        return metalExchangePage(c, b);
    case SiteKind::ListGuestbook:
        return listGuestbookPage(c, b);
    case SiteKind::BuildersGuestbook:
        return buildersGuestbookPage(c, b);
    case SiteKind::NetGuestbook:
        return netGuestbookPage(c, b);
    case SiteKind::TradeBoard:
        return tradeBoardPage(c, b);
    case SiteKind::ForumSite:
        return forumTopicPage(c, b);
    }
    // Reached when the kind is none of the listed values; the caller then gets an empty string,
    // not an error page.
    return {};
}

// A plain list of the site's boards, for all kinds alike; forumIndexPage is the richer one in the
// forum's own frame. A site without boards gets an empty list.
QString homePage(const PageContext& c)
{
    const Charset charset = c.kind == SiteKind::ForumSite ? Charset::Utf8 : Charset::Windows1251;
    QString s = head(siteKindName(c.kind), charset);
    s += QStringLiteral("<body bgcolor=\"#ffffff\">\n<h3>Доски объявлений этого сайта</h3>\n<ul>\n");
    for (const SampleBoard& b : c.boards)
        s += QStringLiteral("<li>%1</li>\n").arg(link(QLatin1Char('/') + b.viewPath, b.caption));
    s += QStringLiteral("</ul></body></html>\n");
    return s;
}

QString forumIndexPage(const PageContext& c)
{
    QString s = forumFrame(c, QStringLiteral("Промфорум: темы"), QStringLiteral("Промфорум"),
        QStringLiteral("<td>Тема</td><td width=\"20%\">Сообщений</td>"
                       "<td width=\"25%\">Последнее</td>"));
    // Each board is a topic in a table of its own, with its number of ads and the date of the
    // newest, which is the first in the list. A board without ads shows 0 and an empty date cell,
    // as first() needs at least one ad.
    for (const SampleBoard& b : c.boards) {
        // The widths of 20% and 25% repeat those of the headings passed to forumFrame. The arg
        // calls must follow the order of the markers: link, count, date.
        s += QStringLiteral("<table width=\"100%\" border=1 cellspacing=0 cellpadding=5 bgcolor=\"#ffffff\">"
                            "<tr><td>%1</td><td width=\"20%\">%2</td><td width=\"25%\">%3</td></tr>"
                            "</table>\n")
                 .arg(link(QLatin1Char('/') + b.viewPath, b.caption))
                 .arg(b.ads.size())
                 .arg(b.ads.isEmpty() ? QString() : e(b.ads.first().date));
    }
    s += QStringLiteral("<div><font size=1>Промфорум</font></div></body></html>\n");
    return s;
}

// The form behind the add link of linkCataloguePage. It shows no listing, so there is no table
// position to keep.
QString linkCatalogueAddPage(const PageContext&, const SampleBoard& b)
{
    const QString db = b.key.section(QLatin1Char('/'), 0, 0);
    const QString category = b.key.section(QLatin1Char('/'), 1, 1);
    QString s = head(QStringLiteral("Добавить объявление"), Charset::Windows1251);
    // The address is written straight into the literal, so its ampersands are escaped by hand,
    // unlike those in linkCataloguePage. Db and category each appear in the address and in a
    // hidden input, and one arg call fills both places. A POST keeps the address's query, so
    // "action" is sent twice: "add" in the address and "add_links" in the body. The field names
    // are partly capitalised and have to stay exactly so, as a form's names are case-sensitive.
    s += QStringLiteral("<body bgcolor=\"#ffffff\">\n<h3>Добавить объявление: %1</h3>\n"
                        "<form method=\"post\" action=\"/?action=add&amp;db=%2&amp;category=%3\">"
                        "<input type=\"hidden\" name=\"db\" value=\"%2\">"
                        "<input type=\"hidden\" name=\"action\" value=\"add_links\">"
                        "<input type=\"hidden\" name=\"Category\" value=\"%3\">\n<table border=0>"
                        "<tr><td>Ваше имя*:</td><td><input type=\"text\" name=\"Name\" size=30></td></tr>"
                        "<tr><td>Адрес:</td><td><input type=\"text\" name=\"Address\" size=30></td></tr>"
                        "<tr><td>E-mail:</td><td><input type=\"text\" name=\"EMail\" size=30></td></tr>"
                        "<tr><td>Телефон:</td><td><input type=\"text\" name=\"Phone\" size=30></td></tr>"
                        "<tr><td>Факс:</td><td><input type=\"text\" name=\"Fax\" size=30></td></tr>"
                        "<tr><td>WWW:</td><td><input type=\"text\" name=\"Homepage\" size=30></td></tr>"
                        "<tr><td>Объявление*:</td><td><textarea name=\"Description\" rows=3 cols=30>"
                        "</textarea></td></tr><tr><td colspan=2><input type=\"submit\" value=\"Добавить\">"
                        "</td></tr></table></form></body></html>\n")
             .arg(e(b.caption), attr(db), attr(category));
    return s;
}

// One form serves all boards of the site, so the visitor picks the board in the form instead of
// arriving from it.
QString equipmentAddPage(const PageContext& c)
{
    QString options;
    // The board's key is what gets sent, the caption what is shown. Both are escaped here because
    // ownForm does not escape `extra`.
    for (const SampleBoard& b : c.boards)
        options += QStringLiteral("<option value=\"%1\">%2</option>").arg(attr(b.key), e(b.caption));
    QString s = head(QStringLiteral("Конверсия-Инфо: добавить объявление"), Charset::Windows1251);
    s += QStringLiteral("<body bgcolor=\"#f0f0f0\">\n<h3>Добавить объявление</h3>\n");
    // The selection is handed over as `extra`, which ownForm places right after the form tag.
    // Appended after the call instead, it would stand outside the form and the chosen board would
    // not be sent.
    s += ownForm(QStringLiteral("/cgi-bin/board.pl"),
        QStringLiteral("<p>Раздел: <select name=\"board\">%1</select></p>").arg(options));
    s += QStringLiteral("</body></html>\n");
    return s;
}

// `backAddress` is expected unescaped, as link escapes it. The site kind serves just to choose the
// charset.
QString thankYouPage(SiteKind kind, const QString& backAddress)
{
    QString s = head(QStringLiteral("Спасибо"), kind == SiteKind::ForumSite ? Charset::Utf8 : Charset::Windows1251);
    s += QStringLiteral("<body bgcolor=\"#ffffff\">\n<h3>Спасибо! Ваше объявление добавлено.</h3>\n"
                        "<p>%1</p></body></html>\n")
             .arg(link(backAddress, QStringLiteral("Вернуться к объявлениям")));
    return s;
}

// `reason` is plain text and is escaped here, so it cannot carry markup of its own. Like the
// thanks page it offers a way back, to an address the caller chooses.
QString refusalPage(SiteKind kind, const QString& reason, const QString& backAddress)
{
    QString s = head(QStringLiteral("Ошибка"), kind == SiteKind::ForumSite ? Charset::Utf8 : Charset::Windows1251);
    s += QStringLiteral("<body bgcolor=\"#ffffff\">\n<h3>Объявление не добавлено</h3>\n<p>%1</p>\n"
                        "<p>%2</p></body></html>\n")
             .arg(e(reason), link(backAddress, QStringLiteral("Назад")));
    return s;
}

// Needs no board or context, so it can answer for an address that matches none. Its link leads to
// the root of whichever site sent it.
QString notFoundPage(SiteKind kind)
{
    QString s = head(QStringLiteral("Не найдено"), kind == SiteKind::ForumSite ? Charset::Utf8 : Charset::Windows1251);
    s += QStringLiteral("<body bgcolor=\"#ffffff\">\n<h3>Страница не найдена</h3>\n"
                        "<p><a href=\"/\">На главную</a></p></body></html>\n");
    return s;
}

} // namespace nivaro::sample
