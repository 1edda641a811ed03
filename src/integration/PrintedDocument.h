#pragma once

#include "html/Document.h"

#include <QString>
#include <optional>

namespace nivaro {

// `document` as markup with `bodyMarkup` as its body's inner markup, written
// as it is, the way the window writes a rewritten body to the shown page; a
// parser reading the result reads the body the window shows. A body cut
// inside a comment, a title, a text area, a script or an open tag would take
// the end of the document into itself, so after such a body the document
// ends: the parser closes what is open at the end as the window's parser of
// the body did. The document's body may be left holding a parse of
// `bodyMarkup`; absent when the document has no body.
std::optional<QString> documentWithBody(html::Document& document, const QString& bodyMarkup);

// The same document in the two parts around the body's markup, for a caller
// that writes the three out one after the other rather than joining them
// into one page-sized string.
struct DocumentAroundBody
{
    QString before; // up to and including the body's start tag
    QString after; // from the body's end tag on; empty when the document ends with the body
};
std::optional<DocumentAroundBody> documentAroundBody(html::Document& document, const QString& bodyMarkup);

} // namespace nivaro
