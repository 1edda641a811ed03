#pragma once

#include "html/Document.h"
#include "html/DomElement.h"
#include "html/DomNode.h"
#include "html/LiveElementList.h"
#include "html/TagInfo.h"

#include <QHash>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace nivaro::html {

class DomDocument final : public Document
{
public:
    DomDocument();
    ~DomDocument() override;

    QString address() const override { return m_address; }
    void setAddress(const QString& address) override { m_address = address; }
    ElementList& all() override { return m_all; }
    Element* body() override { return bodyElement(); }
    QString fgColor() const override;
    void setFgColor(const QString& colour) override;
    QString outerHTML(AttributeStyle style = AttributeStyle::Unquoted) const override;
    MarkupAround outerHTMLAround(
        const Element& element, AttributeStyle style = AttributeStyle::Unquoted) const override;

    DomElement* bodyElement() const;
    DomNode& root() { return m_root; }
    const DomNode& root() const { return m_root; }

    // Node factory: the document owns every node it makes, for its lifetime.
    DomElement* createElement(const TagInfo& tag);
    DomNode* createNode(NodeKind kind, QString data = {});
    // A text or comment node whose data is UTF-8 text decoded straight into
    // the document's own storage next to the node (see DomNode::data). Every
    // character is kept, a U+FEFF at the start too: inside a page it is text,
    // not a byte order mark.
    DomNode* createStoredNodeFromUtf8(NodeKind kind, QByteArrayView utf8);
    // UTF-8 text decoded the same way into the document's storage, as a
    // string that reads those characters (QString::fromRawData): valid while
    // the document lives.
    QString storedTextFromUtf8(QByteArrayView utf8);
    const TagInfo& tagInfo(Namespace ns, QStringView localName);

    // The time a parse of markup for this document may take; zero: no limit.
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // Structural changes go through these three, so every live list follows.
    void removeChild(DomNode* child);
    // Links the detached `child` into `parent` before `before` (one of its
    // children), or last when that is null.
    void insertChild(DomNode* parent, DomNode* child, DomNode* before);
    // Replaces `parent`'s children by the children of `holder` (a detached
    // container node), which ends up empty.
    void replaceChildren(DomNode* parent, DomNode* holder);

    // Room for `size` bytes in the current block, or in a block of their own
    // when they would take a good part of one; kept for the document's
    // lifetime (nodes, texts, attribute lists).
    void* allocate(std::size_t size, std::size_t alignment);

    // An element's live list of `scope`, made on first use and kept for the
    // document's lifetime.
    LiveElementList& elementList(DomElement& element, LiveElementList::Scope scope);

private:
    friend class LiveElementList;

    void listBuilt(LiveElementList* list);
    template <typename Follow> void notifyLists(DomNode* parent, Follow follow);

    DomNode m_root { NodeKind::Document };
    LiveElementList m_all;
    // Nodes and parsed text live in big blocks, filled in the order they are
    // made, which for a parsed page is document order: a walk over a big tree
    // then reads memory front to back instead of hopping between small heap
    // blocks wherever earlier pages left room.
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_blockCursor = nullptr;
    std::byte* m_blockEnd = nullptr;
    // Every node made, for destruction.
    std::vector<DomElement*> m_elements;
    std::vector<DomNode*> m_nodes;
    std::deque<TagInfo> m_tags;
    QHash<QString, const TagInfo*> m_tagIndex;
    // Elements' lists by element, one slot per scope.
    std::unordered_map<const DomElement*, std::array<std::unique_ptr<LiveElementList>, 3>> m_elementLists;
    QString m_address;
    std::chrono::milliseconds m_timeLimit { 0 };
};

} // namespace nivaro::html
