#include "html/LiveElementList.h"

#include "html/DomDocument.h"
#include "html/DomElement.h"

#include <algorithm>
#include <limits>

namespace nivaro::html {

LiveElementList::LiveElementList(DomDocument& document, DomNode& root, Scope scope)
    : m_document(document)
    , m_root(root)
    , m_scope(scope)
{ }

int LiveElementList::length() const
{
    refresh();
    findRows(std::numeric_limits<int>::max());
    return int(m_cache.size());
}

Element* LiveElementList::item(int index) const
{
    return at(index);
}

DomElement* LiveElementList::at(int index) const
{
    refresh();
    if (index < 0)
        return nullptr;
    findRows(index);
    if (index >= int(m_cache.size()))
        return nullptr;
    m_cursor = index;
    return m_cache[std::size_t(index)];
}

void LiveElementList::refresh() const
{
    if (m_fresh)
        return;
    ++m_rebuilds;
    m_cache.clear();
    m_cursor = 0;
    switch (m_scope) {
    case Scope::Descendants:
        if (copyFromDocumentList())
            break;
        for (DomNode* node = m_root.firstChild; node; node = node->nextInTree(&m_root))
            if (DomElement* element = asElement(node))
                m_cache.push_back(element);
        break;
    case Scope::TableRows:
        // Found as they are asked for.
        m_rowPhase = RowPhase::HeadRows;
        m_nextChild = m_root.firstChild;
        m_nextInSection = nullptr;
        break;
    case Scope::RowCells:
        for (DomNode* node = m_root.firstChild; node; node = node->nextSibling)
            if (DomElement* cell = asElement(node); cell && cell->info().isCell())
                m_cache.push_back(cell);
        break;
    }
    m_document.listBuilt(const_cast<LiveElementList*>(this));
}

// thead's rows, then the rows of tbody sections and of the table itself in
// tree order, then tfoot's rows.
void LiveElementList::findRows(int index) const
{
    while (m_rowPhase != RowPhase::Done && int(m_cache.size()) <= index) {
        if (DomNode* node = m_nextInSection) {
            m_nextInSection = node->nextSibling;
            if (DomElement* row = asElement(node); row && row->info().is(Tag::Tr))
                m_cache.push_back(row);
            continue;
        }
        DomNode* node = m_nextChild;
        if (!node) {
            m_rowPhase = RowPhase(std::uint8_t(m_rowPhase) + 1);
            m_nextChild = m_root.firstChild;
            continue;
        }
        m_nextChild = node->nextSibling;
        const DomElement* child = asElement(node);
        if (!child)
            continue;
        const TagInfo& info = child->info();
        if (m_rowPhase == RowPhase::HeadRows && info.is(Tag::Thead))
            m_nextInSection = child->firstChild;
        else if (m_rowPhase == RowPhase::BodyRows && info.is(Tag::Tr))
            m_cache.push_back(const_cast<DomElement*>(child));
        else if (m_rowPhase == RowPhase::BodyRows && info.is(Tag::Tbody))
            m_nextInSection = child->firstChild;
        else if (m_rowPhase == RowPhase::FootRows && info.is(Tag::Tfoot))
            m_nextInSection = child->firstChild;
    }
}

// Copying eight bytes per element out of a list is much less memory traffic
// than walking the nodes of a big subtree again.
bool LiveElementList::copyFromDocumentList() const
{
    const LiveElementList& whole = m_document.m_all;
    const DomElement* root = asElement(&m_root);
    if (!root || &whole == this || !whole.m_fresh)
        return false;
    // The root was usually just found by a walk over the document's list, so
    // it stands near where that walk is; farther off, walking the subtree
    // costs less than the search.
    constexpr int SearchDistance = 4096;
    const int at = whole.indexNear(root, SearchDistance);
    if (at < 0)
        return false;
    // The slice ends at the first element after the subtree.
    const DomNode& top = m_document.root();
    const DomElement* after = nullptr;
    for (DomNode* node = m_root.nextSkippingChildren(&top); node && !after; node = node->nextInTree(&top))
        after = asElement(node);
    const auto begin = whole.m_cache.begin() + at + 1;
    const auto end = after ? std::find(begin, whole.m_cache.end(), after) : whole.m_cache.end();
    if (after && end == whole.m_cache.end())
        return false;
    m_cache.assign(begin, end);
    return true;
}

// Searches outwards from the last index read: a walk changes the tree near
// where it stands, so this is short in practice. A change farther off is not
// followed (the list is built afresh when it is next read): many changes
// all over a big tree that nothing walks meanwhile (an ad marked in each row
// of a table of 100,000) would each search the list, which adds up to the
// square of its length.
int LiveElementList::indexOf(const DomElement* element) const
{
    constexpr int FollowDistance = 4096;
    return indexNear(element, FollowDistance);
}

int LiveElementList::indexNear(const DomElement* element, int maxDistance) const
{
    const int size = int(m_cache.size());
    const int start = std::clamp(m_cursor, 0, std::max(0, size - 1));
    for (int distance = 0; distance < std::min(size, maxDistance + 1); ++distance) {
        const int after = start + distance;
        const int before = start - distance - 1;
        if (after >= size && before < 0)
            break;
        if (after < size && m_cache[std::size_t(after)] == element)
            return after;
        if (before >= 0 && m_cache[std::size_t(before)] == element)
            return before;
    }
    return -1;
}

bool LiveElementList::followRemoval(const DomNode* parent, const DomElement* removed, int removedElements)
{
    auto erase = [this](int from, int count) {
        m_cache.erase(m_cache.begin() + from, m_cache.begin() + from + count);
        if (m_cursor >= from + count)
            m_cursor -= count;
        else if (m_cursor > from)
            m_cursor = from;
    };
    switch (m_scope) {
    case Scope::Descendants: {
        // The removed subtree's elements stand together, from the removed one on.
        const int at = indexOf(removed);
        if (at < 0 || at + removedElements > int(m_cache.size()))
            return false;
        erase(at, removedElements);
        return true;
    }
    case Scope::TableRows: {
        // Part-way through the rows, the place findRows goes on from may be
        // what is removed: the list is found afresh instead.
        if (m_rowPhase != RowPhase::Done)
            return false;
        const TagInfo& info = removed->info();
        const bool rowOfTable = info.is(Tag::Tr)
            && (parent == &m_root
                || (parent->parent == &m_root && static_cast<const DomElement*>(parent)->info().isTableSection()));
        const bool sectionOfTable = info.isTableSection() && parent == &m_root;
        if (rowOfTable) {
            const int at = indexOf(removed);
            if (at < 0)
                return false;
            erase(at, 1);
        } else if (sectionOfTable) {
            // A section's rows stand together in the list.
            int count = 0;
            const DomElement* first = nullptr;
            for (const DomNode* node = removed->firstChild; node; node = node->nextSibling)
                if (const DomElement* row = asElement(node); row && row->info().is(Tag::Tr)) {
                    first = first ? first : row;
                    ++count;
                }
            if (first) {
                const int at = indexOf(first);
                if (at < 0 || at + count > int(m_cache.size()))
                    return false;
                erase(at, count);
            }
        }
        return true;
    }
    case Scope::RowCells:
        if (parent == &m_root && removed->info().isCell()) {
            const int at = indexOf(removed);
            if (at < 0)
                return false;
            erase(at, 1);
        }
        return true;
    }
    return false;
}

bool LiveElementList::followReplacedChildren(
    const DomNode* parent, int removedElements, const std::vector<DomElement*>& inserted)
{
    if (m_scope != Scope::Descendants)
        return false;
    // The parent's descendants stand together right after the parent.
    int from = 0;
    if (parent != &m_root) {
        const int at = indexOf(static_cast<const DomElement*>(parent));
        if (at < 0)
            return false;
        from = at + 1;
    }
    if (from + removedElements > int(m_cache.size()))
        return false;
    m_cache.erase(m_cache.begin() + from, m_cache.begin() + from + removedElements);
    m_cache.insert(m_cache.begin() + from, inserted.begin(), inserted.end());
    if (m_cursor >= from + removedElements)
        m_cursor += int(inserted.size()) - removedElements;
    else if (m_cursor > from)
        m_cursor = from;
    return true;
}

} // namespace nivaro::html
