#include "html/DomElement.h"

#include "html/DomDocument.h"
#include "html/MarkupParser.h"
#include "html/MarkupSerializer.h"

#include <algorithm>
#include <new>

namespace nivaro::html {

namespace {

// The list that rows() and cells() give for elements that have none.
class EmptyList final : public ElementList
{
public:
    int length() const override { return 0; }
    Element* item(int) const override { return nullptr; }
};

EmptyList& emptyList()
{
    static EmptyList list;
    return list;
}

QString lowerAscii(QStringView name)
{
    QString lower = name.toString();
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return lower;
}

} // namespace

static_assert(sizeof(AttributeList) == sizeof(void*));
static_assert(alignof(Attribute) <= 8 && 8 % alignof(Attribute) == 0);

AttributeList::~AttributeList()
{
    for (Attribute& attribute : *this)
        attribute.~Attribute();
}

void AttributeList::reserve(DomDocument& document, std::size_t count)
{
    if (count <= (m_room ? m_room->capacity : 0))
        return;
    void* place = document.allocate(sizeof(Room) + count * sizeof(Attribute), alignof(Attribute));
    auto* room = new (place) Room { 0, std::uint32_t(count) };
    auto* moved = reinterpret_cast<Attribute*>(reinterpret_cast<std::byte*>(room) + sizeof(Room));
    for (Attribute& attribute : *this) {
        new (moved + room->size++) Attribute(std::move(attribute));
        attribute.~Attribute();
    }
    m_room = room;
}

void AttributeList::append(DomDocument& document, Attribute attribute)
{
    if (size() == (m_room ? m_room->capacity : 0))
        reserve(document, std::max<std::size_t>(4, 2 * size()));
    new (items() + m_room->size++) Attribute(std::move(attribute));
}

DomElement::DomElement(const TagInfo& tag)
    : DomNode(NodeKind::Element)
    , m_tag(&tag)
{ }

DomElement::~DomElement() = default;

std::optional<QString> DomElement::attribute(QStringView name) const
{
    // Attribute names of HTML elements match without regard to ASCII case.
    const bool html = m_tag->ns == Namespace::Html;
    for (const Attribute& attribute : attributes)
        if (html ? QStringView(attribute.name).compare(name, Qt::CaseInsensitive) == 0 : attribute.name == name) {
            // A value that reads the document's characters is copied, so
            // that the caller's string outlives the document; one of its
            // own is shared.
            if (attribute.value.isDetached())
                return attribute.value;
            return QString(attribute.value.constData(), attribute.value.size());
        }
    return std::nullopt;
}

void DomElement::setAttribute(QStringView name, const QString& value)
{
    const bool html = m_tag->ns == Namespace::Html;
    for (Attribute& attribute : attributes)
        if (html ? QStringView(attribute.name).compare(name, Qt::CaseInsensitive) == 0 : attribute.name == name) {
            attribute.value = value;
            return;
        }
    attributes.append(document(), { html ? lowerAscii(name) : name.toString(), value });
}

QString DomElement::innerHTML(AttributeStyle style) const
{
    QString out;
    appendInnerHTML(out, style);
    return out;
}

void DomElement::appendInnerHTML(QString& out, AttributeStyle style) const
{
    // A void element has no markup inside, whatever children a call gave it;
    // the element's own serialisation leaves them out likewise.
    if (m_tag->isVoid)
        return;
    serializeChildren(*this, style, out);
}

bool DomElement::innerHTMLIsEmpty() const
{
    return m_tag->isVoid || serializesChildrenEmpty(*this);
}

bool DomElement::innerHTMLMayHold(QStringView letters) const
{
    return !m_tag->isVoid && serializedChildrenMayHold(*this, letters);
}

QString DomElement::outerHTML(AttributeStyle style) const
{
    QString out;
    serializeNode(*this, style, out);
    return out;
}

bool DomElement::setInnerHTML(QStringView markup)
{
    if (m_tag->isVoid)
        return false;
    DomNode* holder = document().createNode(NodeKind::Document);
    if (parseMarkup(document(), markup, this, *holder, deadlineAfter(document().timeLimit())) != ParseStatus::Done)
        return false;
    document().replaceChildren(this, holder);
    return true;
}

void DomElement::setInnerText(QStringView text)
{
    // Runs of text become text nodes; each line break (CR LF, CR or LF) a br.
    DomNode* holder = document().createNode(NodeKind::Document);
    const TagInfo& br = document().tagInfo(Namespace::Html, u"br");
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && text[i] != u'\n' && text[i] != u'\r')
            continue;
        if (i > start)
            holder->appendChild(document().createNode(NodeKind::Text, text.mid(start, i - start).toString()));
        if (end)
            break;
        holder->appendChild(document().createElement(br));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    document().replaceChildren(this, holder);
}

Element* DomElement::prependElement(QStringView tagName)
{
    if (m_tag->isVoid)
        return nullptr;
    DomElement* element = document().createElement(document().tagInfo(Namespace::Html, lowerAscii(tagName)));
    document().insertChild(this, element, firstChild);
    return element;
}

QString DomElement::textContent() const
{
    QString text;
    for (const DomNode* node = firstChild; node; node = node->nextInTree(this))
        if (node->kind() == NodeKind::Text)
            // Appending characters, not the string: a text node's string may
            // point into the document's storage, and QString would share it.
            text.append(node->characters().constData(), node->characters().size());
    return text;
}

std::optional<QString> DomElement::spacedText() const
{
    QString text;
    const DomNode* node = firstChild;
    while (node) {
        if (const DomElement* element = asElement(node)) {
            const TagInfo& tag = element->info();
            if (tag.isRawText || tag.ns != Namespace::Html)
                return std::nullopt;
            text += u' ';
            // A void element is written without children and end tag.
            if (!tag.isVoid && node->firstChild) {
                node = node->firstChild;
                continue;
            }
            if (!tag.isVoid)
                text += u' ';
        } else if (node->kind() == NodeKind::Text) {
            text.append(node->characters());
        } else if (node->kind() == NodeKind::Comment) {
            text += u' ';
        }
        // On to the next node, past the end tags of the elements left.
        while (node != this && !node->nextSibling) {
            node = node->parent;
            if (node != this)
                text += u' ';
        }
        node = node == this ? nullptr : node->nextSibling;
    }
    return text;
}

LiveElementList& DomElement::list(LiveElementList::Scope scope)
{
    return document().elementList(*this, scope);
}

ElementList& DomElement::all()
{
    return list(LiveElementList::Scope::Descendants);
}

ElementList& DomElement::rows()
{
    if (!m_tag->is(Tag::Table))
        return emptyList();
    return list(LiveElementList::Scope::TableRows);
}

// The removal step shared by a table's deleteRow and a row's deleteCell, which
// the HTML standard gives the same index rules.
bool DomElement::removeListItem(LiveElementList& items, int index)
{
    // 1. An index below -1 or at or past the number of items is an error;
    //    only -1 needs the number of items.
    if (index < -1 || (index >= 0 && !items.at(index)))
        return false;
    // 2. -1 means the last item; with no items there is nothing to remove.
    if (index == -1) {
        const int count = items.length();
        if (count == 0)
            return true;
        index = count - 1;
    }
    // 3. Remove the item at the index from its parent.
    document().removeChild(items.at(index));
    return true;
}

bool DomElement::deleteRow(int index)
{
    if (!m_tag->is(Tag::Table))
        return false;
    return removeListItem(list(LiveElementList::Scope::TableRows), index);
}

ElementList& DomElement::cells()
{
    if (!m_tag->is(Tag::Tr))
        return emptyList();
    return list(LiveElementList::Scope::RowCells);
}

bool DomElement::deleteCell(int index)
{
    if (!m_tag->is(Tag::Tr))
        return false;
    return removeListItem(list(LiveElementList::Scope::RowCells), index);
}

} // namespace nivaro::html
