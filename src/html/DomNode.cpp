/*
 * Splices nodes into and out of a parent's child list, keeping sibling links and the parent's end
 * pointers in step.
 */
#include "html/DomNode.h"

namespace nivaro::html {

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
    // Cleared last, since the steps above read these links; a second call then returns at once.
    parent = previousSibling = nextSibling = nullptr;
}

} // namespace nivaro::html
