#include "html/DomDocument.h"

#include "html/MarkupParser.h"
#include "html/MarkupSerializer.h"

#include <QStringDecoder>
#include <algorithm>
#include <new>

namespace nivaro::html {

namespace {

int countElements(const DomNode* subtree)
{
    int count = 0;
    for (const DomNode* node = subtree; node; node = node->nextInTree(subtree))
        count += node->isElement();
    return count;
}

int countDescendantElements(const DomNode* parent)
{
    int count = 0;
    for (const DomNode* node = parent->firstChild; node; node = node->nextInTree(parent))
        count += node->isElement();
    return count;
}

// Decodes UTF-8 into `out` when every sequence is well formed; null at the
// first one that is not, for the caller to leave the whole text to Qt's
// decoder and its replacement characters. The parser's texts are nearly all
// short and well formed: set against a QStringDecoder for each, this saves
// most of the time the copy of a page's texts takes.
QChar* decodeWellFormedUtf8(QByteArrayView utf8, QChar* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    auto continuation = [&](std::ptrdiff_t at) { return (p[at] & 0xC0) == 0x80; };
    while (p != end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            *out++ = QChar(c);
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || !continuation(1))
                return nullptr;
            *out++ = QChar(char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3 || !continuation(1) || !continuation(2))
                return nullptr;
            const char16_t unit = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            // Overlong forms and surrogates are not well formed.
            if (unit < 0x800 || QChar::isSurrogate(unit))
                return nullptr;
            *out++ = QChar(unit);
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (end - p < 4 || !continuation(1) || !continuation(2) || !continuation(3))
                return nullptr;
            const char32_t code = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12)
                | (char32_t(p[2] & 0x3F) << 6) | char32_t(p[3] & 0x3F);
            if (code < 0x10000 || code > 0x10FFFF)
                return nullptr;
            *out++ = QChar(QChar::highSurrogate(code));
            *out++ = QChar(QChar::lowSurrogate(code));
            p += 4;
        } else {
            return nullptr;
        }
    }
    return out;
}

} // namespace

DomDocument::DomDocument()
    : m_all(*this, m_root, LiveElementList::Scope::Descendants)
{ }

DomDocument::~DomDocument()
{
    for (DomElement* element : m_elements)
        element->~DomElement();
    for (DomNode* node : m_nodes) {
        if (node->hasCharacters())
            static_cast<DomCharacterNode*>(node)->~DomCharacterNode();
        else
            node->~DomNode();
    }
}

void* DomDocument::allocate(std::size_t size, std::size_t alignment)
{
    // Blocks grow from 8 KB to 256 KB: a fragment or a short page takes one
    // small block, a big page few allocations.
    constexpr std::size_t FirstBlockSize = std::size_t(1) << 13;
    constexpr std::size_t BlockSize = std::size_t(1) << 18;
    if (size > BlockSize / 8) {
        // alignof(max_align_t) from new[] covers every node type.
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
        return m_blocks.back().get();
    }
    auto aligned = [&] {
        const auto address = reinterpret_cast<std::uintptr_t>(m_blockCursor);
        return m_blockCursor + ((alignment - address % alignment) % alignment);
    };
    if (!m_blockCursor || std::size_t(m_blockEnd - aligned()) < size) {
        const std::size_t blockSize = std::min(BlockSize, FirstBlockSize << std::min<std::size_t>(m_blocks.size(), 5));
        if (size + alignment > blockSize) {
            m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
            return m_blocks.back().get();
        }
        m_blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(blockSize));
        m_blockCursor = m_blocks.back().get();
        m_blockEnd = m_blockCursor + blockSize;
    }
    std::byte* const place = aligned();
    m_blockCursor = place + size;
    return place;
}

DomElement* DomDocument::bodyElement() const
{
    // The body is the first body or frameset child of the html element.
    const DomElement* html = nullptr;
    for (const DomNode* node = m_root.firstChild; node && !html; node = node->nextSibling)
        if (const DomElement* element = asElement(node); element && element->info().is(Tag::Html))
            html = element;
    if (!html)
        return nullptr;
    for (DomNode* node = html->firstChild; node; node = node->nextSibling)
        if (DomElement* element = asElement(node);
            element && (element->info().is(Tag::Body) || element->info().is(Tag::Frameset)))
            return element;
    return nullptr;
}

QString DomDocument::fgColor() const
{
    const DomElement* body = bodyElement();
    return body ? body->attribute(u"text").value_or(QString()) : QString();
}

void DomDocument::setFgColor(const QString& colour)
{
    if (DomElement* body = bodyElement())
        body->setAttribute(u"text", colour);
}

QString DomDocument::outerHTML(AttributeStyle style) const
{
    QString out;
    serializeChildren(m_root, style, out);
    return out;
}

Document::MarkupAround DomDocument::outerHTMLAround(const Element& element, AttributeStyle style) const
{
    MarkupAround around;
    serializeChildrenAround(m_root, static_cast<const DomElement&>(element), style, around.before, around.after);
    return around;
}

LiveElementList& DomDocument::elementList(DomElement& element, LiveElementList::Scope scope)
{
    std::unique_ptr<LiveElementList>& slot = m_elementLists[&element][std::size_t(scope)];
    if (!slot)
        slot = std::make_unique<LiveElementList>(*this, element, scope);
    return *slot;
}

DomElement* DomDocument::createElement(const TagInfo& tag)
{
    auto* element = new (allocate(sizeof(DomElement), alignof(DomElement))) DomElement(tag);
    m_elements.push_back(element);
    return element;
}

DomNode* DomDocument::createNode(NodeKind kind, QString data)
{
    DomNode* node = nullptr;
    if (kind == NodeKind::Text || kind == NodeKind::Comment || kind == NodeKind::Doctype)
        node = new (allocate(sizeof(DomCharacterNode), alignof(DomCharacterNode)))
            DomCharacterNode(kind, std::move(data));
    else
        node = new (allocate(sizeof(DomNode), alignof(DomNode))) DomNode(kind);
    m_nodes.push_back(node);
    return node;
}

DomNode* DomDocument::createStoredNodeFromUtf8(NodeKind kind, QByteArrayView utf8)
{
    return createNode(kind, storedTextFromUtf8(utf8));
}

QString DomDocument::storedTextFromUtf8(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return QString();
    // UTF-8 never takes fewer bytes than UTF-16 takes units; the room left
    // over goes back to the block when the text was the block's last taker.
    const std::size_t room = std::size_t(utf8.size()) * sizeof(char16_t);
    auto* characters = static_cast<QChar*>(allocate(room, alignof(char16_t)));
    QChar* end = decodeWellFormedUtf8(utf8, characters);
    if (!end) {
        QStringDecoder decoder(
            QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        end = decoder.appendToBuffer(characters, utf8);
    }
    if (m_blockCursor == reinterpret_cast<std::byte*>(characters) + room)
        m_blockCursor = reinterpret_cast<std::byte*>(end);
    return QString::fromRawData(characters, end - characters);
}

const TagInfo& DomDocument::tagInfo(Namespace ns, QStringView localName)
{
    QString key;
    key.reserve(localName.size() + 1);
    key.append(QChar(u'0' + int(ns)));
    key.append(localName);
    if (const TagInfo* known = m_tagIndex.value(key))
        return *known;
    const TagInfo& made = m_tags.emplace_back(ns, localName, this);
    m_tagIndex.insert(key, &made);
    return made;
}

void DomDocument::listBuilt(LiveElementList* list)
{
    if (!list->m_fresh) {
        list->m_fresh = true;
        ++list->m_root.freshLists;
    }
}

// Tells the lists with a fresh cache of a change below `parent`. Only a list
// rooted at `parent` or one of its ancestors can see the change: it follows
// the change in place or goes stale. The others are not looked at, so a
// change costs the depth of its place, however many lists a walk has made
// (a list for every ad of a page of thousands).
template <typename Follow> void DomDocument::notifyLists(DomNode* parent, Follow follow)
{
    for (DomNode* node = parent; node; node = node->parent) {
        if (node->freshLists == 0)
            continue;
        const auto tell = [&](LiveElementList& list) {
            if (!list.m_fresh || follow(list))
                return;
            list.m_fresh = false;
            --node->freshLists;
            list.m_cache.clear();
            list.m_cache.shrink_to_fit();
        };
        if (node == &m_root) {
            tell(m_all);
            continue;
        }
        const auto found = m_elementLists.find(static_cast<const DomElement*>(node));
        if (found == m_elementLists.end())
            continue;
        for (const std::unique_ptr<LiveElementList>& list : found->second)
            if (list)
                tell(*list);
    }
}

void DomDocument::removeChild(DomNode* child)
{
    DomNode* parent = child->parent;
    if (!parent)
        return;
    if (const DomElement* removed = asElement(child)) {
        const int count = countElements(child);
        notifyLists(parent, [&](LiveElementList& list) { return list.followRemoval(parent, removed, count); });
    }
    child->detach();
}

void DomDocument::insertChild(DomNode* parent, DomNode* child, DomNode* before)
{
    // Lists that hold the new element's place are built afresh when next
    // read: an element put in here and there (a mark in an ad's cell) is not
    // something a walk over a list does.
    if (child->isElement())
        notifyLists(parent, [](LiveElementList&) { return false; });
    parent->insertBefore(child, before);
}

void DomDocument::replaceChildren(DomNode* parent, DomNode* holder)
{
    const int removedCount = countDescendantElements(parent);
    std::vector<DomElement*> inserted;
    for (DomNode* node = holder->firstChild; node; node = node->nextInTree(holder))
        if (DomElement* element = asElement(node))
            inserted.push_back(element);
    if (removedCount > 0 || !inserted.empty())
        notifyLists(
            parent, [&](LiveElementList& list) { return list.followReplacedChildren(parent, removedCount, inserted); });
    while (DomNode* old = parent->firstChild)
        old->detach();
    while (DomNode* moved = holder->firstChild) {
        moved->detach();
        parent->appendChild(moved);
    }
}

namespace {

ParseResult parsedDocument(std::unique_ptr<DomDocument> document, ParseStatus status)
{
    if (status != ParseStatus::Done)
        return { nullptr, status == ParseStatus::TimedOut };
    // The list of all elements is built with the tree, while it is fresh in
    // the cache and on the thread that parses, rather than by the first walk
    // over the page; lists of subtrees are then copied out of it.
    (void)document->all().length();
    return { std::move(document), false };
}

} // namespace

ParseResult Document::parse(QStringView markup, const ParseOptions& options)
{
    auto document = std::make_unique<DomDocument>();
    document->setTimeLimit(options.timeLimit);
    const ParseStatus status
        = parseMarkup(*document, markup, nullptr, document->root(), deadlineAfter(options.timeLimit));
    return parsedDocument(std::move(document), status);
}

ParseResult Document::parseUtf8(QByteArray utf8, const ParseOptions& options)
{
    auto document = std::make_unique<DomDocument>();
    document->setTimeLimit(options.timeLimit);
    const ParseStatus status
        = parseUtf8Markup(*document, std::move(utf8), nullptr, document->root(), deadlineAfter(options.timeLimit));
    return parsedDocument(std::move(document), status);
}

} // namespace nivaro::html
