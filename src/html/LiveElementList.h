#pragma once

// A live element list: a root and a filter, with a cache of its elements kept
// in step with the tree. The document tells every list with a fresh cache of
// each structural change; a list whose elements a removal touches drops them
// from its cache in place (a walk that deletes a few rows stays O(n)), a list
// it cannot update so simply goes stale and rebuilds once on its next use.
// Attribute changes never touch the lists. A table's rows are found only as
// far as they are asked for: removing the first row of a table with a hundred
// thousand does not look at the others.

#include "html/Document.h"

#include <cstdint>
#include <vector>

namespace nivaro::html {

class DomDocument;
class DomElement;
class DomNode;

class LiveElementList final : public ElementList
{
public:
    enum class Scope : std::uint8_t {
        Descendants, // every descendant element in tree order
        TableRows, // the rows of a table, thead's first, tfoot's last
        RowCells, // the td and th children of a row
    };

    LiveElementList(DomDocument& document, DomNode& root, Scope scope);

    int length() const override;
    Element* item(int index) const override;
    DomElement* at(int index) const;

    // How often the cache was built from the tree (tests observe caching here).
    int rebuildCount() const { return m_rebuilds; }

private:
    friend class DomDocument;

    void refresh() const;
    // Finds a table's rows until the cache holds the one at `index`, or all.
    void findRows(int index) const;
    // A subtree's elements copied out of the document's own list when that is
    // current: they stand together there, right after the root. False when
    // the document's list cannot serve.
    bool copyFromDocumentList() const;
    int indexOf(const DomElement* element) const;
    // As indexOf, looking no further than `distance` from the last index read.
    int indexNear(const DomElement* element, int distance) const;
    // The document's change hooks; each returns false when the list cannot
    // follow the change in place and must go stale instead.
    bool followRemoval(const DomNode* parent, const DomElement* removed, int removedElements);
    bool followReplacedChildren(const DomNode* parent, int removedElements, const std::vector<DomElement*>& inserted);

    DomDocument& m_document;
    DomNode& m_root;
    Scope m_scope;
    mutable std::vector<DomElement*> m_cache;
    // Whether the cache holds the list's elements as the tree has them now.
    mutable bool m_fresh = false;
    mutable int m_cursor = 0;
    // Where findRows goes on: the phase, the next child of the table to look
    // at, and the next child of the section being read.
    enum class RowPhase : std::uint8_t {
        HeadRows, // thead's rows
        BodyRows, // rows of the table itself and of its tbody sections
        FootRows, // tfoot's rows
        Done,
    };
    mutable RowPhase m_rowPhase = RowPhase::Done;
    mutable DomNode* m_nextChild = nullptr;
    mutable DomNode* m_nextInSection = nullptr;
    mutable int m_rebuilds = 0;
};

} // namespace nivaro::html
