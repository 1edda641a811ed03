#pragma once

// Following the HTML tokenizer over a body's markup without building a tree:
// where a tag, a comment or an element read as text ends, and what a start
// tag's content is read as. What the look at how markup ends
// (MarkupEnd) and its cut into pieces (MarkupPieces) both stand on.

#include <QStringView>

namespace nivaro::html::tokens {

using Position = const char16_t*;

inline bool isSpace(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r' || c == u' ';
}

inline bool isAsciiAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline bool endsTagName(char16_t c)
{
    return isSpace(c) || c == u'/' || c == u'>';
}

// The tokenizer folds ASCII letters only: "ſcript" is no script.
bool equalsAsciiLower(QStringView text, QStringView lower);
// The first `c` at or after `from`; `end` when there is none.
Position find(Position from, Position end, char16_t c);
// Past the ">" that ends a tag whose name ends at `p` (a space, "/" or ">"),
// through its attributes; null when the markup ends inside the tag.
Position afterTag(Position p, Position end);
// Past the ">" that ends a bogus comment whose body starts at `p`; null
// when the markup ends inside it.
Position afterBogusComment(Position p, Position end);
// Past the end of a comment whose body starts at `p` (after "<!--"): "-->",
// "--!>", or at once for "<!-->" and "<!--->"; null when the markup ends
// inside it.
Position afterComment(Position p, Position end);
Position asciiAlphaRun(Position p, Position end);
// Past the end tag that closes an element whose content the tokenizer reads
// as text until `</name`; null when the markup ends first.
Position afterRawText(Position p, Position end, QStringView name);
// The same for a script, whose content has the tokenizer's escaped states.
Position afterScript(Position p, Position end);

enum class Content { Markup, Text, Script, Unfollowed };

struct AfterStartTag
{
    Content content = Content::Markup;
    QStringView lowerName; // for Text: the name its end tag must have
};

// What the tokenizer reads after a start tag of `name` in a body.
AfterStartTag contentAfterStartTag(QStringView name);

} // namespace nivaro::html::tokens
