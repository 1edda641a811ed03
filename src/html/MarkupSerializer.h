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
void serializeChildrenAround(const DomNode& root, const DomElement& element, AttributeStyle style, QString& before,
                             QString& after);
// Appends the markup of `node` itself and its subtree to `out`.
void serializeNode(const DomNode& node, AttributeStyle style, QString& out);

} // namespace nivaro::html
