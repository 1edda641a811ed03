#pragma once

#include "html/Document.h"
#include "html/DomNode.h"
#include "html/LiveElementList.h"
#include "html/TagInfo.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nivaro::html {

class DomDocument;

struct Attribute
{
    // Lower case for HTML elements; "xlink:href" style for namespaced ones.
    QString name;
    // For attributes the parser made, the characters are the document's, as
    // a text node's data are (see DomCharacterNode::data).
    QString value;
};

// An element's attributes in order, kept in the document's storage: one
// pointer in the element, where a vector took three. Growing takes new room
// from the document (the old room stays with the document until its end),
// which only an attribute added after the parse does.
class AttributeList
{
public:
    AttributeList() = default;
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList();

    std::size_t size() const { return m_room ? m_room->size : 0; }
    Attribute* begin() { return items(); }
    Attribute* end() { return items() + size(); }
    const Attribute* begin() const { return items(); }
    const Attribute* end() const { return items() + size(); }

    // Room for `count` attributes in all.
    void reserve(DomDocument& document, std::size_t count);
    void append(DomDocument& document, Attribute attribute);

private:
    struct Room
    {
        std::uint32_t size;
        std::uint32_t capacity;
    };
    Attribute* items() const
    {
        return m_room ? reinterpret_cast<Attribute*>(reinterpret_cast<std::byte*>(m_room) + sizeof(Room)) : nullptr;
    }

    Room* m_room = nullptr;
};

class DomElement final : public DomNode, public Element
{
public:
    // `tag` comes from the document's own table (DomDocument::tagInfo).
    explicit DomElement(const TagInfo& tag);
    ~DomElement() override;

    const TagInfo& info() const { return *m_tag; }
    DomDocument& document() const { return *m_tag->owner; }

    QString tagName() const override { return m_tag->tagName; }
    std::optional<QString> attribute(QStringView name) const override;
    void setAttribute(QStringView name, const QString& value) override;
    QString innerHTML(AttributeStyle style = AttributeStyle::Unquoted) const override;
    void appendInnerHTML(QString& out, AttributeStyle style = AttributeStyle::Unquoted) const override;
    bool innerHTMLIsEmpty() const override;
    bool innerHTMLMayHold(QStringView letters) const override;
    [[nodiscard]] bool setInnerHTML(QStringView markup) override;
    void setInnerText(QStringView text) override;
    Element* prependElement(QStringView tagName) override;
    QString textContent() const override;
    std::optional<QString> spacedText() const override;
    ElementList& all() override;
    ElementList& rows() override;
    [[nodiscard]] bool deleteRow(int index) override;
    ElementList& cells() override;
    [[nodiscard]] bool deleteCell(int index) override;

    QString outerHTML(AttributeStyle style = AttributeStyle::Unquoted) const;

    // Used while a tree is built: no lookup for an existing attribute.
    AttributeList attributes;

private:
    LiveElementList& list(LiveElementList::Scope scope);
    [[nodiscard]] bool removeListItem(LiveElementList& items, int index);

    // The document and the element's live lists are found through the tag:
    // a page has hundreds of thousands of elements, few with a list.
    const TagInfo* m_tag;
};

inline DomElement* asElement(DomNode* node)
{
    return node && node->isElement() ? static_cast<DomElement*>(node) : nullptr;
}
inline const DomElement* asElement(const DomNode* node)
{
    return node && node->isElement() ? static_cast<const DomElement*>(node) : nullptr;
}

} // namespace nivaro::html
