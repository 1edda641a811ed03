/*
 * Keeps one sorted table of facts about HTML names and answers questions about a name from it. A
 * lookup goes by binary search and hands back a pointer into the table, or null for a name with no
 * entry. Building a TagInfo runs that lookup once for an HTML name and copies out the tag and two
 * of the traits, so code holding the TagInfo need not search again. Names of other namespaces
 * bypass the table. The table is constant, so lookups share no changing state and need no set-up
 * first.
 */
#include "html/TagInfo.h"

#include <algorithm>
#include <iterator>

namespace nivaro::html {

namespace {

// Folds a to z only and leaves every other character alone, so the length never changes.
// QString::toUpper would follow Unicode instead: "ſ" would become "S" and "ß" would become "SS",
// making different names compare equal.
QString asciiUpper(QStringView name)
{
    QString upper = name.toString();
    // Lower and upper case ASCII letters lie 32 apart: "a" is 97 and becomes 65, "A". The digit in
    // "h1" falls outside the range and stays.
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return upper;
}

// Every HTML name that the model, its serialisation or the look at markup
// treats in any way of its own, sorted by name.
constexpr TagFacts kTags[] = {
    { u"a", Tag::Other, Once },
    { u"address", Tag::Other, Special | ClosesP | Unit },
    { u"applet", Tag::Other, Special | ButtonScope },
    { u"area", Tag::Other, Void | Special },
    { u"article", Tag::Other, Special | ClosesP | Container | Unit },
    { u"aside", Tag::Other, Special | ClosesP | Container | Unit },
    { u"base", Tag::Other, Void | Special },
    { u"basefont", Tag::Other, Void | Special },
    { u"bgsound", Tag::Other, Void | Special },
    { u"blockquote", Tag::Other, Special | ClosesP | Container | Unit },
    { u"body", Tag::Body, Unfollowed },
    { u"br", Tag::Br, Void | Special },
    { u"button", Tag::Other, Special | ButtonScope | Once },
    { u"caption", Tag::Other, Special | ButtonScope },
    { u"center", Tag::Other, Special | ClosesP | Container | Unit },
    { u"col", Tag::Other, Void | Special },
    { u"colgroup", Tag::Other, Special },
    { u"dd", Tag::Other, Special | ClosesP | DefinitionItem },
    { u"details", Tag::Other, Special | ClosesP },
    { u"dialog", Tag::Other, ClosesP },
    { u"dir", Tag::Other, Special | ClosesP },
    { u"div", Tag::Other, Special | ClosesP | Container | Unit },
    { u"dl", Tag::Other, Special | ClosesP | Unit },
    { u"dt", Tag::Other, Special | ClosesP | DefinitionItem },
    { u"embed", Tag::Other, Void | Special },
    { u"fieldset", Tag::Other, Special | ClosesP | Unit },
    { u"figcaption", Tag::Other, Special | ClosesP },
    { u"figure", Tag::Other, Special | ClosesP | Unit },
    { u"footer", Tag::Other, Special | ClosesP | Container | Unit },
    { u"form", Tag::Other, Special | ClosesP | Once | Unit },
    { u"frame", Tag::Other, Void | Unfollowed },
    { u"frameset", Tag::Frameset, Unfollowed },
    { u"h1", Tag::Other, Special | ClosesP | Heading | Unit },
    { u"h2", Tag::Other, Special | ClosesP | Heading | Unit },
    { u"h3", Tag::Other, Special | ClosesP | Heading | Unit },
    { u"h4", Tag::Other, Special | ClosesP | Heading | Unit },
    { u"h5", Tag::Other, Special | ClosesP | Heading | Unit },
    { u"h6", Tag::Other, Special | ClosesP | Heading | Unit },
    { u"head", Tag::Other, Unfollowed },
    { u"header", Tag::Other, Special | ClosesP | Container | Unit },
    { u"hgroup", Tag::Other, Special | ClosesP },
    { u"hr", Tag::Other, Void | Special | ClosesP | Unit },
    { u"html", Tag::Html, Unfollowed },
    { u"iframe", Tag::Other, Special | RawText },
    { u"image", Tag::Other, Unfollowed },
    { u"img", Tag::Other, Void | Special },
    { u"input", Tag::Other, Void | Special },
    { u"isindex", Tag::Other, Unfollowed },
    { u"keygen", Tag::Other, Void | Special },
    { u"li", Tag::Other, Special | ClosesP | ListItem | Unit },
    { u"link", Tag::Other, Void | Special },
    { u"listing", Tag::Listing, Special | ClosesP },
    { u"main", Tag::Other, Special | ClosesP | Container | Unit },
    { u"marquee", Tag::Other, Special | ButtonScope },
    { u"math", Tag::Other, Unfollowed },
    { u"menu", Tag::Other, Special | ClosesP },
    { u"meta", Tag::Other, Void | Special },
    { u"nav", Tag::Other, Special | ClosesP | Container | Unit },
    { u"nobr", Tag::Other, Once },
    { u"noembed", Tag::Other, Special | RawText },
    { u"noframes", Tag::Other, Special | RawText },
    { u"noscript", Tag::Other, Special | RawText },
    { u"object", Tag::Other, Special | ButtonScope },
    { u"ol", Tag::Other, Special | ClosesP | Container | Unit },
    { u"optgroup", Tag::Other, Unfollowed },
    { u"option", Tag::Other, Unfollowed },
    { u"p", Tag::Other, Special | ClosesP | Unit },
    { u"param", Tag::Other, Void | Special },
    { u"plaintext", Tag::Other, Unfollowed | RawText },
    { u"pre", Tag::Pre, Special | ClosesP | Unit },
    { u"rb", Tag::Other, Unfollowed },
    { u"rp", Tag::Other, Unfollowed },
    { u"rt", Tag::Other, Unfollowed },
    { u"rtc", Tag::Other, Unfollowed },
    { u"script", Tag::Other, Special | RawText },
    { u"search", Tag::Other, Special | ClosesP },
    { u"section", Tag::Other, Special | ClosesP | Container | Unit },
    { u"select", Tag::Other, Unfollowed },
    { u"source", Tag::Other, Void | Special },
    { u"style", Tag::Other, Special | RawText },
    { u"summary", Tag::Other, Special | ClosesP },
    { u"svg", Tag::Other, Unfollowed },
    { u"table", Tag::Table, Special | ButtonScope | ClosesP | Container | Unit },
    { u"tbody", Tag::Tbody, Special | TableBody | Container },
    { u"td", Tag::Td, Special | ButtonScope | Container },
    { u"template", Tag::Other, Unfollowed },
    { u"textarea", Tag::Textarea, Special },
    { u"tfoot", Tag::Tfoot, Special | TableBody | Container },
    { u"th", Tag::Th, Special | ButtonScope | Container },
    { u"thead", Tag::Thead, Special | TableBody | Container },
    { u"title", Tag::Other, Special },
    { u"tr", Tag::Tr, Special | Container | Unit },
    { u"track", Tag::Other, Void | Special },
    { u"ul", Tag::Other, Special | ClosesP | Container | Unit },
    { u"wbr", Tag::Other, Void | Special },
    { u"xmp", Tag::Other, Special | ClosesP | RawText },
};

// A new entry must go in at its sorted place or the build stops here. Order is by UTF-16 code
// unit, so digits come before letters: "h6" stands before "head". Two equal names in a row would
// pass, and the lookup would then reach only the first.
static_assert(std::is_sorted(std::begin(kTags), std::end(kTags),
                  [](const TagFacts& a, const TagFacts& b) { return a.name < b.name; }),
    "tagFacts searches the table by halves");

} // namespace

// The name must already be in lower case, as nothing is folded here: "DIV" yields null. The result
// points into the constant table, so it stays valid and is not the caller's to free.
const TagFacts* tagFacts(std::u16string_view lowerName)
{
    // Finds the first entry not less than the name, which need not be the name itself: "span"
    // stops at "style".
    const auto found = std::lower_bound(std::begin(kTags), std::end(kTags), lowerName,
        [](const TagFacts& entry, std::u16string_view n) { return entry.name < n; });
    // Both checks are needed, in this order: a name sorting after "xmp" gives the end, which must
    // not be read, and one like "span" gives a neighbour that doesn't match.
    return found != std::end(kTags) && found->name == lowerName ? found : nullptr;
}

// Copies the name, so the view may go once construction is done; the owner is only stored as a
// pointer and may be null. An HTML name must come in lower case: "Br" would still get the tagName
// "BR", but no entry would be found and it would count as neither Tag::Br nor void.
TagInfo::TagInfo(Namespace ns, QStringView name, DomDocument* owner)
    : owner(owner)
    , ns(ns)
    , localName(name.toString())
{
    // Names outside HTML keep their case, as in "linearGradient", and skip the table. An SVG
    // "style" therefore stays Tag::Other with isRawText false, though the HTML one is raw text.
    if (ns != Namespace::Html) {
        tagName = localName;
        return;
    }
    tagName = asciiUpper(name);
    // Without an entry the defaults from the class stand: Tag::Other, not void, not raw text. For
    // "script" the RawText bit gives 4096, which turns into true on assignment to the bool. The
    // remaining traits are not kept here and have to be asked of tagFacts.
    if (const TagFacts* facts = tagFacts(std::u16string_view(name.utf16(), std::size_t(name.size())))) {
        tag = facts->tag;
        isVoid = facts->traits & Void;
        isRawText = facts->traits & RawText;
    }
}

} // namespace nivaro::html
