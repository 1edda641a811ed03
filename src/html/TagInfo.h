#pragma once

// What the model needs to know about an element's name, worked out once per
// distinct name and shared by every element of that name.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string_view>

namespace nivaro::html {

class DomDocument;

enum class Namespace : std::uint8_t { Html, Svg, MathMl };

// The HTML elements the model itself treats specially.
enum class Tag : std::uint8_t {
    Other,
    Html,
    Body,
    Frameset,
    Table,
    Thead,
    Tbody,
    Tfoot,
    Tr,
    Td,
    Th,
    Br,
    Pre,
    Textarea,
    Listing,
};

// What the HTML standard's tree builder and serialiser make of a name, as
// far as the model and the look at markup (MarkupPieces) go. "Void": no
// content and no end tag; frame is one when written, and beyond what the look
// follows when read, both right.
enum TagTrait : std::uint32_t {
    Void = 1u << 0, // no content, no end tag
    Container = 1u << 1, // later pieces may be appended to it
    Special = 1u << 2, // stops the search for an open list item
    ClosesP = 1u << 3, // its start tag closes a paragraph in button scope
    ButtonScope = 1u << 4, // bounds the search for an open paragraph
    TableBody = 1u << 5, // tbody, thead, tfoot
    Unfollowed = 1u << 6, // the builder does more with it than the look follows
    Heading = 1u << 7,
    Once = 1u << 8, // a second one inside it is mended (a, button, form, nobr)
    ListItem = 1u << 9, // li
    DefinitionItem = 1u << 10, // dd, dt
    Unit = 1u << 11, // a block a piece may end after: a row, an entry
    RawText = 1u << 12, // its text children are written as they are (script, style, …)
};

struct TagFacts
{
    std::u16string_view name;
    Tag tag;
    std::uint32_t traits;
};

// The facts of an HTML element's name in ASCII lower case (one table for
// them all); null for a name the standard treats like any other.
const TagFacts* tagFacts(std::u16string_view lowerName);

struct TagInfo
{
    TagInfo(Namespace ns, QStringView localName, DomDocument* owner = nullptr);

    // The document whose table of names holds it: the document of every
    // element of this name (an element need not keep one of its own).
    DomDocument* owner;
    Namespace ns;
    Tag tag = Tag::Other;
    // Has no end tag and no content in markup (br, img, ...).
    bool isVoid = false;
    // Its text children are written as they are (script, style, ...).
    bool isRawText = false;
    // As written in markup: lower case for HTML elements, case-adjusted for SVG.
    QString localName;
    // As the rules compare it: ASCII upper case for HTML elements.
    QString tagName;

    bool is(Tag t) const { return tag == t; }
    bool isTableSection() const { return tag == Tag::Thead || tag == Tag::Tbody || tag == Tag::Tfoot; }
    bool isCell() const { return tag == Tag::Td || tag == Tag::Th; }
};

} // namespace nivaro::html
