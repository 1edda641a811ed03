#include "digest/BoardAds.h"

#include "html/Document.h"

#include <QCryptographicHash>
#include <algorithm>

namespace nivaro {

using html::Element;
using html::ElementList;

AdLayout adLayout(SiteKind kind)
{
    using U = AdLayout::Unit;
    switch (kind) {
    // One kept table: a heading row (the title strip, the breadcrumbs, the
    // column headings), then a row per ad.
    case SiteKind::ZBookHost:
    case SiteKind::LinkCatalogue:
    case SiteKind::MetalExchange:
        return { U::TableRows, 0, 1, 1 };
    // The book's table keeps its heading and page-number rows.
    case SiteKind::ListGuestbook:
        return { U::TableRows, 0, 2, 1 };
    // The whole page: the menu table, then the entries' table.
    case SiteKind::BuildersGuestbook:
        return { U::TableRows, 1, 0, 1 };
    // The whole page: the entries' table is the first.
    case SiteKind::NetGuestbook:
        return { U::TableRows, 0, 0, 1 };
    // The teal table holds one table per ad.
    case SiteKind::TradeBoard:
        return { U::InnerTables, 0, 0, 1 };
    // Every ad a table of two rows (heading and text); the board's closing
    // table of links has one.
    case SiteKind::EquipmentBoard:
        return { U::Tables, 0, 0, 2 };
    // One table per entry or message. CompanyBbs's rule lines between the
    // messages have become line breaks; each message stands in its own table.
    case SiteKind::GuestbookHost:
    case SiteKind::WebForum:
    case SiteKind::CompanyBbs:
    case SiteKind::ForumSite:
        return { U::Tables, 0, 0, 1 };
    }
    return {};
}

namespace {

// The tables of `list` that are not inside another table of it, in order.
QList<Element*> outermostTables(ElementList& list)
{
    QList<Element*> tables;
    for (int i = 0; i < list.length(); ++i) {
        Element* element = list.item(i);
        if (!element)
            break;
        if (element->tagName() == u"TABLE") {
            tables.append(element);
            i += element->all().length(); // its descendants come next in the list
        }
    }
    return tables;
}

bool hasText(const Element& element)
{
    const QString text = element.textContent();
    for (const QChar c : text)
        if (!c.isSpace())
            return true;
    return false;
}

QList<Element*> tablesOfRows(const QList<Element*>& tables, int minRows)
{
    QList<Element*> ads;
    for (Element* table : tables)
        if (table->rows().length() >= minRows && hasText(*table))
            ads.append(table);
    return ads;
}

// The first cell of an ad: the row's own, or the first row's of a table.
Element* firstCell(Element& ad)
{
    Element* row = ad.tagName() == u"TR" ? &ad : ad.rows().item(0);
    return row ? row->cells().item(0) : nullptr;
}

// The mark is the program's, not the board's: its word is drawn by the style
// sheet (generated content), so it is seen but not selected, copied or
// found as the ad's text, and it is left out of print. It goes first into the
// cell as an element of its own: no markup of the cell is written or read
// again for it.
void addNewMark(Element& cell)
{
    if (Element* mark = cell.prependElement(u"span")) {
        mark->setAttribute(u"class", NewMarkClass.toString());
        mark->setAttribute(u"style",
            QStringLiteral("background-color:#ffd700;color:#000000;"
                           "font-weight:bold;padding:0 4px;margin-right:6px"));
    }
}

// The style the marked page is written with. A board's table is laid out
// for the board's own wide page: a cell the board keeps on one line, or a
// long address in a link, would push it past the window's width, so in a
// narrow window the cell's line may wrap and the address break. (Where the
// window is wide enough, nothing changes.) And the mark's word, when there
// are marks.
QString shownPageStyle(bool marks)
{
    QString style = QStringLiteral("<style>td[nowrap],th[nowrap]{white-space:normal}a{overflow-wrap:anywhere}");
    if (marks)
        style += QStringLiteral(".%1::before{content:\"новое\"}@media print{.%1{display:none}}").arg(NewMarkClass);
    style += QStringLiteral("</style>");
    return style;
}

// An ad's text as a reader sees it: a cell, a line break or any other tag
// stands between the words on either side of it, which the text nodes alone
// run together ("Вологда" in one cell, "Брус" in the next). The ad's markup
// with a blank before every tag is read into `scratch` for its text; the
// tree gives the same text without writing and reading markup, where it can.
QString readableText(const Element& ad, Element* scratch)
{
    if (std::optional<QString> text = ad.spacedText())
        return std::move(text)->simplified();
    QString markup = ad.innerHTML(html::AttributeStyle::Standard);
    markup.replace(u'<', QStringLiteral(" <"));
    if (scratch && scratch->setInnerHTML(markup))
        return scratch->textContent().simplified();
    return ad.textContent().simplified();
}

void makeAddressesAbsolute(Element& body, const QUrl& base)
{
    static constexpr std::pair<QStringView, QStringView> Links[] = {
        { u"A", u"href" },
        { u"AREA", u"href" },
        { u"IMG", u"src" },
        { u"FORM", u"action" },
    };
    ElementList& all = body.all();
    for (int i = 0; i < all.length(); ++i) {
        Element* element = all.item(i);
        const QString tag = element->tagName();
        for (const auto& [linkTag, name] : Links) {
            if (tag != linkTag)
                continue;
            if (const std::optional<QString> value = element->attribute(name))
                element->setAttribute(name, base.resolved(QUrl(value->trimmed())).toString());
        }
    }
}

// A document around a rewritten body's markup.
html::ParseResult parseBody(const QString& bodyMarkup, std::chrono::milliseconds timeLimit)
{
    QString page = QStringLiteral("<!DOCTYPE html><html><head></head><body>");
    page += bodyMarkup;
    page += QStringLiteral("</body></html>");
    return html::Document::parse(page, { timeLimit });
}

} // namespace

qsizetype countAds(SiteKind kind, const QString& bodyMarkup, std::chrono::milliseconds timeLimit)
{
    html::ParseResult parsed = parseBody(bodyMarkup, timeLimit);
    if (!parsed.document || !parsed.document->body())
        return 0;
    return findAds(kind, *parsed.document->body()).size();
}

QList<Element*> findAds(SiteKind kind, Element& body)
{
    const AdLayout layout = adLayout(kind);
    const QList<Element*> tables = outermostTables(body.all());
    switch (layout.unit) {
    case AdLayout::Unit::TableRows: {
        QList<Element*> ads;
        if (layout.table >= tables.size())
            return ads;
        ElementList& rows = tables[layout.table]->rows();
        for (int i = layout.skipRows; i < rows.length(); ++i)
            if (Element* row = rows.item(i); row && hasText(*row))
                ads.append(row);
        return ads;
    }
    case AdLayout::Unit::Tables:
        return tablesOfRows(tables, layout.minRows);
    case AdLayout::Unit::InnerTables:
        if (tables.isEmpty())
            return {};
        return tablesOfRows(outermostTables(tables.first()->all()), layout.minRows);
    }
    return {};
}

QString adFingerprint(QStringView text)
{
    const QString normal = text.toString().simplified().toCaseFolded();
    const QByteArray hash = QCryptographicHash::hash(normal.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.left(8).toHex());
}

MarkedBody markAds(SiteKind kind, const QString& bodyMarkup, const MarkOptions& options)
{
    MarkedBody marked;
    marked.markup = bodyMarkup;
    // A page of many ads takes a while to mark: the work ends, unmarked, at
    // the limit (or the deadline, if that comes first).
    QDeadlineTimer until
        = options.timeLimit.count() > 0 ? QDeadlineTimer(options.timeLimit) : QDeadlineTimer(QDeadlineTimer::Forever);
    if (options.deadline < until)
        until = options.deadline;
    const auto left = [&until] {
        return until.isForever() ? std::chrono::milliseconds(0)
                                 : std::max(std::chrono::milliseconds(1),
                                     std::chrono::ceil<std::chrono::milliseconds>(until.remainingTimeAsDuration()));
    };
    if (until.hasExpired())
        return marked;
    html::ParseResult parsed = parseBody(bodyMarkup, left());
    if (!parsed.document || !parsed.document->body())
        return marked;
    Element& body = *parsed.document->body();

    const QList<Element*> ads = findAds(kind, body);
    html::ParseResult scratch = html::Document::parse(u"<html><body><div></div></body></html>", { options.timeLimit });
    Element* reader = scratch.document ? scratch.document->all().item(3) : nullptr;
    if (reader && reader->tagName() != u"DIV")
        reader = nullptr;
    // Read every ad before any is marked: a mark written into a cell must not
    // become part of the text of an ad that contains it.
    for (Element* ad : ads) {
        if (until.hasExpired())
            return MarkedBody { false, bodyMarkup, {} };
        ShownAd shown;
        shown.text = readableText(*ad, reader);
        shown.fingerprint = adFingerprint(shown.text);
        shown.isNew = !options.seen || !options.seen(shown.fingerprint);
        marked.ads.append(shown);
    }
    bool anyMark = false;
    for (qsizetype i = 0; i < ads.size(); ++i) {
        if (until.hasExpired())
            return MarkedBody { false, bodyMarkup, {} };
        ads[i]->setAttribute(AdAttribute, marked.ads[i].fingerprint);
        if (!marked.ads[i].isNew)
            continue;
        if (Element* cell = firstCell(*ads[i])) {
            addNewMark(*cell);
            anyMark = true;
        }
    }
    if (options.base.isValid())
        makeAddressesAbsolute(body, options.base);
    marked.markup = shownPageStyle(anyMark);
    body.appendInnerHTML(marked.markup, html::AttributeStyle::Standard);
    marked.parsed = true;
    return marked;
}

} // namespace nivaro
