#include "html/MarkupEnd.h"

#include "html/MarkupTokens.h"

namespace nivaro::html {

using namespace tokens;

MarkupEnd markupEnd(QStringView markup)
{
    Position p = markup.utf16();
    const Position end = p + markup.size();
    for (;;) {
        // 1. Text up to the next "<"; the markup ending there ends in text.
        p = find(p, end, u'<');
        if (p == end)
            return MarkupEnd::Closed;
        ++p;
        if (p == end)
            return MarkupEnd::Unsure;
        // 2. "</": an end tag, nothing ("</>") or a bogus comment.
        if (*p == u'/') {
            ++p;
            if (p == end)
                return MarkupEnd::Unsure;
            if (*p == u'>') {
                ++p;
                continue;
            }
            if (!isAsciiAlpha(*p)) {
                p = afterBogusComment(p, end);
            } else {
                p = std::find_if(p, end, endsTagName);
                p = afterTag(p, end);
            }
            if (!p)
                return MarkupEnd::Unsure;
            continue;
        }
        // 3. "<!--" a comment; "<!" or "<?" otherwise a bogus comment (a
        //    doctype ends at its ">" as well).
        if (*p == u'!' || *p == u'?') {
            if (*p == u'!' && end - p >= 3 && p[1] == u'-' && p[2] == u'-')
                p = afterComment(p + 3, end);
            else
                p = afterBogusComment(p + 1, end);
            if (!p)
                return MarkupEnd::Unsure;
            continue;
        }
        // 4. Any other "<" not followed by a letter is text.
        if (!isAsciiAlpha(*p))
            continue;
        // 5. A start tag, and what its element makes of the markup after it.
        const Position nameStart = p;
        p = std::find_if(p, end, endsTagName);
        const QStringView name(nameStart, p);
        p = afterTag(p, end);
        if (!p)
            return MarkupEnd::Unsure;
        const AfterStartTag after = contentAfterStartTag(name);
        switch (after.content) {
        case Content::Markup:
            break;
        case Content::Text:
            p = afterRawText(p, end, after.lowerName);
            break;
        case Content::Script:
            p = afterScript(p, end);
            break;
        case Content::Unfollowed:
            return MarkupEnd::Unsure;
        }
        if (!p)
            return MarkupEnd::Unsure;
    }
}

} // namespace nivaro::html
