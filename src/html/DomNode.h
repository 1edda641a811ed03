#pragma once

// Nodes of the page document model. Children form an intrusive doubly linked
// list, so a removal is O(1) and no node owns another: the document owns them
// all, which keeps destruction flat however deep the tree is.

#include <QString>
#include <cstdint>

namespace nivaro::html {

enum class NodeKind : std::uint8_t { Document, Element, Text, Comment, Doctype };

class DomNode
{
public:
    explicit DomNode(NodeKind kind)
        : m_kind(kind)
    { }
    DomNode(const DomNode&) = delete;
    DomNode& operator=(const DomNode&) = delete;

    NodeKind kind() const { return m_kind; }
    bool isElement() const { return m_kind == NodeKind::Element; }
    // Text, comment and doctype nodes carry characters (DomCharacterNode).
    bool hasCharacters() const
    {
        return m_kind == NodeKind::Text || m_kind == NodeKind::Comment || m_kind == NodeKind::Doctype;
    }
    // Only for a node that hasCharacters().
    const QString& characters() const;

    // Links a detached node as the last child.
    void appendChild(DomNode* child);
    // Links a detached node before `before`, one of the children; last when
    // that is null.
    void insertBefore(DomNode* child, DomNode* before);
    // Unlinks this node from its parent; it keeps its own children.
    void detach();

    // The next node after this one in tree order, staying inside `root`'s
    // subtree; nullptr at the end.
    DomNode* nextInTree(const DomNode* root) const
    {
        if (firstChild)
            return firstChild;
        return nextSkippingChildren(root);
    }
    DomNode* nextSkippingChildren(const DomNode* root) const
    {
        const DomNode* node = this;
        while (node != root) {
            if (node->nextSibling)
                return node->nextSibling;
            node = node->parent;
        }
        return nullptr;
    }

    DomNode* parent = nullptr;
    DomNode* firstChild = nullptr;
    DomNode* lastChild = nullptr;
    DomNode* previousSibling = nullptr;
    DomNode* nextSibling = nullptr;
    // How many live lists rooted here have a fresh cache: a change below a
    // node looks only at the lists of its ancestors that count some.
    std::uint8_t freshLists = 0;

private:
    NodeKind m_kind;
};

// A text, comment or doctype node; elements, the most numerous nodes of a
// page, carry no string they would not use.
class DomCharacterNode final : public DomNode
{
public:
    DomCharacterNode(NodeKind kind, QString data)
        : DomNode(kind)
        , data(std::move(data))
    { }

    // Text and comment data, the doctype's name. For nodes the parser made,
    // the characters are the document's (QString::fromRawData): read them
    // while the document lives, copy them into a string of one's own to keep
    // them longer.
    QString data;
};

inline const QString& DomNode::characters() const
{
    return static_cast<const DomCharacterNode*>(this)->data;
}

} // namespace nivaro::html
