#pragma once

// A body's inner markup cut into pieces that can be written one after the
// other, each into the element it belongs in.

#include <QString>
#include <QStringView>
#include <vector>

namespace nivaro::html {

// One piece of a body's inner markup written in pieces. Written in turn, each
// into the element it belongs in, the pieces give the body the markup would
// give it written whole.
//
// The elements a piece leaves open are the ones later pieces go into; they
// are numbered from the body (0) down: after a piece of `depth` d that
// leaves k open, element d + 1 is the last element child of element d (the
// piece's own first open element), and so on down to d + k. The elements
// deeper than d + k from earlier pieces are closed by then.
struct MarkupPiece
{
    int depth = 0; // the open element it is appended to; 0: the body
    int leftOpen = 0; // the elements it leaves open for later pieces
    QStringView markup; // a part of the markup, as it is there
    QString closing; // the end tags of the elements it leaves open
};

// The body's inner `markup` cut into pieces of at least `firstSize`, then
// `laterSize` characters, each later one twice the one before up to
// `largestSize` (the last may be smaller), each closed and cut only between elements that a
// parse puts where the pieces would; one piece, the whole markup, when the
// look cannot be sure of that anywhere in it (markup the parser would mend:
// misnested or unclosed elements, text or stray tags inside a table's
// structure, foreign content, forms, lists whose items close each other …).
// The pieces are views of `markup`.
std::vector<MarkupPiece> markupPieces(
    QStringView markup, qsizetype firstSize, qsizetype laterSize, qsizetype largestSize = 0);

} // namespace nivaro::html
