#pragma once

// The one place that knows which HTML5 parser builds the tree.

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

// Parses `markup` as a browser does: a whole document when `context` is null,
// otherwise a fragment in `context`'s context (the innerHTML setter). The
// nodes are made in `document` and appended to `into`. Past `deadline` the
// parse is abandoned and TimedOut returned; on TimedOut or Failed `into` may then hold part of the
// tree, so callers parse into a node of their own and discard it.
//
// The time limit really bounds the wait: the parser's memory comes from an
// allocator of ours that checks the clock every few hundred requests and, once
// the deadline has passed, leaves the parser at once (every byte the parser
// holds lives in that allocator's pool, which is then freed whole). The parser
// asks for memory at least once per token, so the wait past the deadline is a
// few hundred tokens' work.
[[nodiscard]] ParseStatus parseMarkup(
    DomDocument& document, QStringView markup, const DomElement* context, DomNode& into, Deadline deadline);

} // namespace nivaro::html
