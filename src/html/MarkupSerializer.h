#pragma once

// The HTML fragment serialisation algorithm, iterative and into one buffer.

#include "html/Document.h"

namespace nivaro::html {

class DomNode;

// Appends the markup of `node`'s children to `out`.
void serializeChildren(const DomNode& node, AttributeStyle style, QString& out);
// Appends the markup of `node` itself and its subtree to `out`.
void serializeNode(const DomNode& node, AttributeStyle style, QString& out);

} // namespace nivaro::html
