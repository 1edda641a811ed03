#pragma once

// What the model needs to know about an element's name, worked out once per
// distinct name and shared by every element of that name.

#include <QString>
#include <QStringView>
#include <cstdint>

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
