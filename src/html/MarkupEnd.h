#pragma once

// How markup ends, told by following the HTML tokenizer over it without
// building a tree.

#include <QStringView>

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

} // namespace nivaro::html
