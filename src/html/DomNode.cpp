/*
 * Keeps the parent, sibling and first/last child links of the tree consistent; live lists are not
 * told here, so DomDocument notifies them before it calls in.
 */
#include "html/DomNode.h"

namespace nivaro::html {

// `child` must be detached: its old links are overwritten without mending its former neighbours.
void DomNode::appendChild(DomNode* child)
{
    child->parent = this;
    child->previousSibling = lastChild;
    child->nextSibling = nullptr;
    if (lastChild)
        lastChild->nextSibling = child;
    else
        firstChild = child;
    lastChild = child;
}

void DomNode::insertBefore(DomNode* child, DomNode* before)
{
    if (!before) {
        appendChild(child);
        return;
    }
    child->parent = this;
    child->nextSibling = before;
    child->previousSibling = before->previousSibling;
    if (before->previousSibling)
        before->previousSibling->nextSibling = child;
    else
        firstChild = child;
    // `lastChild` stays right, since `before` still follows the child.
    before->previousSibling = child;
}

void DomNode::detach()
{
    if (!parent)
        return;
    if (previousSibling)
        previousSibling->nextSibling = nextSibling;
    else
        parent->firstChild = nextSibling;
    if (nextSibling)
        nextSibling->previousSibling = previousSibling;
    else
        parent->lastChild = previousSibling;
    // The node's own children stay linked, so a subtree moves whole.
    parent = previousSibling = nextSibling = nullptr;
}

} // namespace nivaro::html
