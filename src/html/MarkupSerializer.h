#pragma once

// The HTML fragment serialisation algorithm, iterative and into one buffer.

#include "html/Document.h"

namespace nivaro::html {

class DomElement;
class DomNode;

// Appends the markup of `node`'s children to `out`.
void serializeChildren(const DomNode& node, AttributeStyle style, QString& out);
// The same in two parts around the children of `element`, a descendant of
// `root`, which are left out: up to and including its start tag to `before`,
// from its end tag on to `after`.
void serializeChildrenAround(
    const DomNode& root, const DomElement& element, AttributeStyle style, QString& before, QString& after);
// Appends the markup of `node` itself and its subtree to `out`.
void serializeNode(const DomNode& node, AttributeStyle style, QString& out);

// What serializeChildren would write, told without writing it.
// Whether it writes nothing at all.
bool serializesChildrenEmpty(const DomNode& node);
// False when the markup certainly does not hold `letters` (compared without
// case, as QString compares), in either attribute style; true when it may.
// `letters` are five or more ASCII letters: no run of letters that the
// serialiser writes itself between the nodes' own strings (entity names, the
// doctype's keyword) can hold them, so a match lies within one node's text,
// comment, tag name, attribute name or value, or across adjacent texts.
bool serializedChildrenMayHold(const DomNode& node, QStringView letters);

} // namespace nivaro::html
