#include "html/TagInfo.h"

#include <array>
#include <utility>

namespace nivaro::html {

namespace {

QString asciiUpper(QStringView name)
{
    QString upper = name.toString();
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return upper;
}

constexpr std::array<std::pair<std::u16string_view, Tag>, 14> kTags { {
    { u"html", Tag::Html },
    { u"body", Tag::Body },
    { u"frameset", Tag::Frameset },
    { u"table", Tag::Table },
    { u"thead", Tag::Thead },
    { u"tbody", Tag::Tbody },
    { u"tfoot", Tag::Tfoot },
    { u"tr", Tag::Tr },
    { u"td", Tag::Td },
    { u"th", Tag::Th },
    { u"br", Tag::Br },
    { u"pre", Tag::Pre },
    { u"textarea", Tag::Textarea },
    { u"listing", Tag::Listing },
} };

constexpr std::array<std::u16string_view, 18> kVoid { u"area", u"base", u"basefont", u"bgsound", u"br", u"col",
    u"embed", u"frame", u"hr", u"img", u"input", u"keygen", u"link", u"meta", u"param", u"source", u"track", u"wbr" };

// Scripting is on in the browser, so noscript's content is raw text too.
constexpr std::array<std::u16string_view, 8> kRawText { u"style", u"script", u"xmp", u"iframe", u"noembed", u"noframes",
    u"plaintext", u"noscript" };

template <typename List> bool contains(const List& list, QStringView name)
{
    for (std::u16string_view entry : list)
        if (name == QStringView(entry.data(), qsizetype(entry.size())))
            return true;
    return false;
}

} // namespace

TagInfo::TagInfo(Namespace ns, QStringView name, DomDocument* owner)
    : owner(owner)
    , ns(ns)
    , localName(name.toString())
{
    if (ns != Namespace::Html) {
        tagName = localName;
        return;
    }
    tagName = asciiUpper(name);
    for (const auto& [tagLocalName, id] : kTags)
        if (name == QStringView(tagLocalName.data(), qsizetype(tagLocalName.size())))
            tag = id;
    isVoid = contains(kVoid, name);
    isRawText = contains(kRawText, name);
}

} // namespace nivaro::html
