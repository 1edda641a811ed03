#pragma once

// The one place that knows which HTML5 parser builds the tree.

#include <QByteArray>
#include <QStringView>
#include <chrono>

namespace nivaro::html {

class DomDocument;
class DomElement;
class DomNode;

enum class ParseStatus {
    Done,
    TimedOut,
    Failed, // out of memory
};

using Deadline = std::chrono::steady_clock::time_point;

// The moment `limit` from now; no deadline at all when `limit` is zero.
Deadline deadlineAfter(std::chrono::milliseconds limit);

// Parses `markup` as a browser with scripting on does: a whole document when
// `context` is null, otherwise a fragment in `context`'s context (the
// innerHTML setter). The nodes are made in `document` and appended to `into`.
// Past `deadline` the parse is abandoned and TimedOut returned; on TimedOut or
// Failed `into` may then hold part of the tree, so callers parse into a node
// of their own and discard it.
//
// The time limit really bounds the wait: the markup goes to the parser in
// pieces of a few kilobytes and the clock is read after each, so the wait
// past the deadline is one piece's work; building the model's tree from the
// parser's reads the clock every few thousand nodes.
[[nodiscard]] ParseStatus parseMarkup(
    DomDocument& document, QStringView markup, const DomElement* context, DomNode& into, Deadline deadline);

// The same for markup that is already valid UTF-8 (checked by the caller);
// the bytes are let go as soon as the parser has read them, before the
// model's tree is built, so that a page is not held twice at the peak.
[[nodiscard]] ParseStatus parseUtf8Markup(
    DomDocument& document, QByteArray utf8, const DomElement* context, DomNode& into, Deadline deadline);

} // namespace nivaro::html
