#pragma once

// How markup ends, told by following the HTML tokenizer over it without
// building a tree.

#include <QString>
#include <QStringView>
#include <vector>

namespace nivaro::html {

enum class MarkupEnd {
    // Parsed as a body's inner markup, the markup surely ends outside every
    // tag, comment and element whose content the tokenizer reads as text
    // (script, style, title, textarea …): markup written after it is read as
    // markup of its own.
    Closed,
    // It may end inside one, or it holds what the look does not follow
    // (SVG or MathML content, select, template, plaintext): only a parse can tell.
    Unsure,
};

// A look at the tokens only, far cheaper than a parse; a parse of the
// markup agrees with every Closed it gives.
MarkupEnd markupEnd(QStringView markup);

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
