#pragma once

#include "html/Document.h"
#include "html/DomElement.h"
#include "html/DomNode.h"
#include "html/LiveElementList.h"
#include "html/TagInfo.h"

#include <QHash>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

namespace nivaro::html {

class DomDocument final : public Document {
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

    DomElement* bodyElement() const;
    DomNode& root() { return m_root; }
    const DomNode& root() const { return m_root; }

    // Node factory: the document owns every node it makes, for its lifetime.
    DomElement* createElement(const TagInfo& tag);
    DomNode* createNode(NodeKind kind, QString data = {});
    const TagInfo& tagInfo(Namespace ns, QStringView localName);

    // The time a parse of markup for this document may take; zero: no limit.
    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // Structural changes go through these two, so every live list follows.
    void removeChild(DomNode* child);
    // Replaces `parent`'s children by the children of `holder` (a detached
    // container node), which ends up empty.
    void replaceChildren(DomNode* parent, DomNode* holder);

    // Bumped by every structural change.
    std::uint64_t version() const { return m_version; }

private:
    friend class LiveElementList;

    void listBuilt(LiveElementList* list);
    // Marks `node` and its ancestors; returns the mark.
    std::uint32_t markInclusiveAncestors(DomNode* node);
    template <typename Follow>
    void notifyLists(DomNode* parent, Follow follow);

    DomNode m_root { NodeKind::Document };
    LiveElementList m_all;
    std::deque<DomElement> m_elements;
    std::deque<DomNode> m_nodes;
    std::deque<TagInfo> m_tags;
    QHash<QString, const TagInfo*> m_tagIndex;
    // Lists whose cache belongs to the current version.
    std::vector<LiveElementList*> m_freshLists;
    std::uint64_t m_version = 0;
    std::uint32_t m_mark = 0;
    QString m_address;
    std::chrono::milliseconds m_timeLimit { 0 };
};

} // namespace nivaro::html
