#include "html/MarkupPieces.h"

#include "html/MarkupTokens.h"
#include "html/TagInfo.h"

#include <algorithm>

namespace nivaro::html {

using namespace tokens;

namespace {

// A tag's name folded to ASCII lower case, when it is short enough to be
// one the builder knows.
struct FoldedName
{
    char16_t text[16];
    qsizetype size = 0;
    bool known = true;
    std::u16string_view view() const { return { text, std::size_t(size) }; }
};

FoldedName fold(QStringView name)
{
    FoldedName folded;
    if (name.size() > qsizetype(std::size(folded.text))) {
        folded.known = false;
        return folded;
    }
    for (qsizetype i = 0; i < name.size(); ++i) {
        char16_t c = name[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        folded.text[i] = c;
    }
    folded.size = name.size();
    return folded;
}

unsigned traitsOf(const FoldedName& name)
{
    if (!name.known)
        return 0;
    const TagFacts* facts = tagFacts(name.view());
    return facts ? facts->traits : 0;
}

bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

struct OpenElement
{
    QStringView name;
    FoldedName folded;
    unsigned traits = 0;
};

bool onlySpace(Position from, Position to)
{
    for (; from != to; ++from)
        if (!isSpace(*from))
            return false;
    return true;
}

// Follows the markup's elements and says where it may be cut.
class Cutter
{
public:
    Cutter(QStringView markup, qsizetype firstSize, qsizetype laterSize, qsizetype largestSize)
        : m_begin(markup.utf16())
        , m_end(m_begin + markup.size())
        , m_firstSize(firstSize)
        , m_laterSize(laterSize)
        , m_largestSize(largestSize)
    { }

    // False when the look is unsure somewhere.
    bool run()
    {
        Position p = m_begin;
        m_pieceStart = p;
        for (;;) {
            const Position text = p;
            p = find(p, m_end, u'<');
            if (!textFits(text, p))
                return false;
            if (p == m_end)
                break;
            const Position tagStart = p;
            ++p;
            if (p == m_end)
                return false;
            if (*p == u'/') {
                if (!endTag(tagStart, p))
                    return false;
                continue;
            }
            if (*p == u'!') {
                // Only real comments; a doctype or CDATA here is mended.
                if (!(m_end - p >= 3 && p[1] == u'-' && p[2] == u'-'))
                    return false;
                const Position after = afterComment(p + 3, m_end);
                if (!after || QStringView(p + 3, after).contains(u"--!>"))
                    return false;
                p = after;
                continue;
            }
            if (!isAsciiAlpha(*p)) {
                // "<" as text.
                if (!textFits(tagStart, p))
                    return false;
                continue;
            }
            if (!startTag(p))
                return false;
        }
        if (!m_open.empty())
            return false;
        closePiece(m_end);
        return true;
    }

    std::vector<MarkupPiece> pieces;

private:
    // Text between tags: inside a table's structure only white space is
    // left where it stands.
    bool textFits(Position from, Position to) const
    {
        if (from == to || m_open.empty())
            return true;
        const unsigned top = m_open.back().traits;
        const bool tableStructure = (top & TableBody) || sameName(m_open.back().name, u"table")
            || sameName(m_open.back().name, u"tr") || sameName(m_open.back().name, u"colgroup");
        return !tableStructure || onlySpace(from, to);
    }

    bool endTag(Position tagStart, Position& p)
    {
        ++p;
        if (p == m_end || !isAsciiAlpha(*p))
            return false;
        const Position nameStart = p;
        p = std::find_if(p, m_end, endsTagName);
        const QStringView name(nameStart, p);
        p = afterTag(p, m_end);
        if (!p || m_open.empty() || !sameName(m_open.back().name, name))
            return false;
        const unsigned ended = m_open.back().traits;
        m_open.pop_back();
        const int depth = int(m_open.size());
        if (depth < m_pieceDepth) {
            // The element was left open by an earlier piece and closed with
            // it: the piece under way ends before its end tag.
            closePiece(tagStart);
            m_pieceDepth = depth;
            m_pieceStart = p;
            return true;
        }
        maybeCut(p, ended);
        return true;
    }

    bool startTag(Position& p)
    {
        const Position nameStart = p;
        p = std::find_if(p, m_end, endsTagName);
        const QStringView name(nameStart, p);
        const Position tagBody = p;
        p = afterTag(p, m_end);
        if (!p)
            return false;
        const FoldedName folded = fold(name);
        const unsigned traits = traitsOf(folded);
        if (traits & Unfollowed)
            return false;
        if (!fitsParent(folded, traits))
            return false;
        if (!closesNothing(traits))
            return false;
        const bool selfClosing = p - tagBody >= 2 && p[-2] == u'/';
        if (traits & Void) {
            maybeCut(p, traits);
            return true;
        }
        if (selfClosing)
            return false;
        const AfterStartTag after = contentAfterStartTag(name);
        switch (after.content) {
        case Content::Markup:
            break;
        case Content::Text:
            p = afterRawText(p, m_end, after.lowerName);
            return p != nullptr;
        case Content::Script:
            p = afterScript(p, m_end);
            return p != nullptr;
        case Content::Unfollowed:
            return false;
        }
        m_open.push_back({ name, folded, traits });
        return true;
    }

    // A table's parts stand only in their own places; elsewhere the builder
    // moves or drops them, or adds the part between.
    bool fitsParent(const FoldedName& name, unsigned traits) const
    {
        const std::u16string_view n = name.view();
        const std::u16string_view parent = m_open.empty() ? std::u16string_view(u"body") : m_open.back().folded.view();
        const bool parentKnown = m_open.empty() || m_open.back().folded.known;
        const unsigned parentTraits = m_open.empty() ? 0 : m_open.back().traits;
        const bool inHeadStuff = n == u"script" || n == u"style";
        if (parentKnown && parent == u"table")
            return n == u"caption" || n == u"colgroup" || (traits & TableBody) || inHeadStuff;
        if (parentTraits & TableBody)
            return n == u"tr" || inHeadStuff;
        if (parentKnown && parent == u"tr")
            return n == u"td" || n == u"th" || inHeadStuff;
        if (parentKnown && parent == u"colgroup")
            return n == u"col";
        if (n == u"caption" || n == u"colgroup" || (traits & TableBody))
            return false;
        if (n == u"tr" || n == u"td" || n == u"th" || n == u"col")
            return false;
        return true;
    }

    // Whether the builder would close an open element at this start tag.
    bool closesNothing(unsigned traits) const
    {
        if (traits & ClosesP) {
            for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
                if (it->folded.view() == u"p")
                    return false;
                if (it->traits & ButtonScope)
                    break;
            }
        }
        if ((traits & Heading) && !m_open.empty() && (m_open.back().traits & Heading))
            return false;
        if (traits & (ListItem | DefinitionItem)) {
            for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
                if (it->traits & traits & (ListItem | DefinitionItem))
                    return false;
                if ((it->traits & DefinitionItem) && (traits & DefinitionItem))
                    return false;
                const std::u16string_view n = it->folded.view();
                if ((it->traits & Special) && n != u"address" && n != u"div" && n != u"p")
                    break;
            }
        }
        if (traits & Once) {
            // A second a, button, form or nobr anywhere inside the first.
            for (const OpenElement& open : m_open)
                if ((open.traits & Once) && open.traits == traits)
                    return false;
        }
        return true;
    }

    // After an element ends: the piece under way ends here when it is big
    // enough, the element was a block of its own (a row, an entry: the page
    // grows by whole ones) and every element still open can take later
    // pieces.
    void maybeCut(Position at, unsigned ended)
    {
        if (!(ended & Unit))
            return;
        const bool first = pieces.empty();
        const qsizetype wanted = first ? m_firstSize : m_laterSize;
        if (at - m_pieceStart < wanted || at == m_end)
            return;
        for (const OpenElement& open : m_open)
            if (!(open.traits & Container))
                return;
        // Pieces go into elements the page finds from the body by a walk
        // down last children: a deep walk is not worth it.
        if (m_open.size() > 12)
            return;
        closePiece(at);
        m_pieceDepth = int(m_open.size());
        m_pieceStart = at;
        // Each later piece twice the one before, up to the largest.
        if (!first)
            m_laterSize = std::max(m_laterSize, std::min(2 * m_laterSize, m_largestSize));
    }

    // The piece under way ends at `at`, leaving the elements opened since
    // it began open; an empty piece is left out.
    void closePiece(Position at)
    {
        if (at == m_pieceStart)
            return;
        MarkupPiece piece;
        piece.depth = m_pieceDepth;
        piece.markup = QStringView(m_pieceStart, at);
        const int open = int(m_open.size());
        // The elements opened since the piece began, which it leaves open.
        piece.leftOpen = std::max(0, open - m_pieceDepth);
        for (int i = open - 1; i >= m_pieceDepth; --i) {
            piece.closing += u"</";
            piece.closing += QStringView(m_open[std::size_t(i)].folded.view());
            piece.closing += u'>';
        }
        pieces.push_back(std::move(piece));
    }

    const Position m_begin;
    const Position m_end;
    const qsizetype m_firstSize;
    qsizetype m_laterSize;
    const qsizetype m_largestSize;
    std::vector<OpenElement> m_open;
    Position m_pieceStart = nullptr;
    int m_pieceDepth = 0;
};

} // namespace

std::vector<MarkupPiece> markupPieces(
    QStringView markup, qsizetype firstSize, qsizetype laterSize, qsizetype largestSize)
{
    std::vector<MarkupPiece> whole { MarkupPiece { 0, 0, markup, QString() } };
    if (markup.size() <= firstSize)
        return whole;
    Cutter cutter(markup, firstSize, laterSize, std::max(laterSize, largestSize));
    if (!cutter.run() || cutter.pieces.empty())
        return whole;
    return std::move(cutter.pieces);
}

} // namespace nivaro::html
