#include "html/MarkupTokens.h"

#include "html/CharacterScan.h"

namespace nivaro::html::tokens {

// The tokenizer folds ASCII letters only: "ſcript" is no script.
bool equalsAsciiLower(QStringView text, QStringView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        if (c != lower[i].unicode())
            return false;
    }
    return true;
}

// The first `c` at or after `from`, eight characters at a time where the
// processor can compare them so, with no call into Qt's search, which
// costs more to start than markup's runs between one "<" and the next.
Position find(Position from, Position end, char16_t c)
{
    return findFirstOf(from, end, c);
}

// Past the ">" that ends a tag whose name ends at `p` (a space, "/" or ">"),
// through its attributes; null when the markup ends inside the tag.
Position afterTag(Position p, Position end)
{
    enum class State { BeforeName, Name, AfterName, BeforeValue, UnquotedValue };
    // The states after a quoted value and after "/" read as BeforeName does.
    State state = State::BeforeName;
    while (p != end) {
        const char16_t c = *p++;
        if (c == u'>')
            return p;
        switch (state) {
        case State::BeforeName:
            if (!isSpace(c) && c != u'/')
                state = State::Name;
            break;
        case State::Name:
            if (isSpace(c))
                state = State::AfterName;
            else if (c == u'/')
                state = State::BeforeName;
            else if (c == u'=')
                state = State::BeforeValue;
            break;
        case State::AfterName:
            if (c == u'/')
                state = State::BeforeName;
            else if (c == u'=')
                state = State::BeforeValue;
            else if (!isSpace(c))
                state = State::Name;
            break;
        case State::BeforeValue:
            if (c == u'"' || c == u'\'') {
                p = find(p, end, c);
                if (p == end)
                    return nullptr;
                ++p;
                state = State::BeforeName;
            } else if (!isSpace(c)) {
                state = State::UnquotedValue;
            }
            break;
        case State::UnquotedValue:
            if (isSpace(c))
                state = State::BeforeName;
            break;
        }
    }
    return nullptr;
}

Position afterBogusComment(Position p, Position end)
{
    p = find(p, end, u'>');
    return p == end ? nullptr : p + 1;
}

Position afterComment(Position p, Position end)
{
    // "<!-->" and "<!--->" are whole comments.
    if (p != end && *p == u'>')
        return p + 1;
    if (end - p >= 2 && p[0] == u'-' && p[1] == u'>')
        return p + 2;
    // Otherwise the first "-->" or "--!>" ends it.
    for (Position q = find(p, end, u'-'); q != end; q = find(q + 1, end, u'-')) {
        if (end - q >= 3 && q[1] == u'-' && q[2] == u'>')
            return q + 3;
        if (end - q >= 4 && q[1] == u'-' && q[2] == u'!' && q[3] == u'>')
            return q + 4;
    }
    return nullptr;
}

Position asciiAlphaRun(Position p, Position end)
{
    while (p != end && isAsciiAlpha(*p))
        ++p;
    return p;
}

// Past the end tag that closes an element whose content the tokenizer reads
// as text until `</name`; null when the markup ends first.
Position afterRawText(Position p, Position end, QStringView name)
{
    for (;;) {
        p = find(p, end, u'<');
        if (p == end)
            return nullptr;
        ++p;
        if (p == end || *p != u'/')
            continue;
        const Position nameEnd = asciiAlphaRun(p + 1, end);
        if (nameEnd == end)
            return nullptr;
        if (endsTagName(*nameEnd) && equalsAsciiLower(QStringView(p + 1, nameEnd), name))
            return afterTag(nameEnd, end);
        p = nameEnd;
    }
}

// The same for a script, whose content has the tokenizer's escaped states
// ("<!--" … "-->", and a "<script" inside that).
Position afterScript(Position p, Position end)
{
    enum class State {
        Data,
        LessThan,
        EscapeStart,
        EscapeStartDash,
        Escaped,
        EscapedDash,
        EscapedDashDash,
        EscapedLessThan,
        DoubleEscaped,
        DoubleEscapedDash,
        DoubleEscapedDashDash,
        DoubleEscapedLessThan,
    };
    State state = State::Data;
    // An ASCII word starting at `p`, the character after it and whether
    // it is "script" ended by a space, "/" or ">".
    Position wordEnd = nullptr;
    auto scriptWordAt = [&](Position at) {
        wordEnd = asciiAlphaRun(at, end);
        return wordEnd != end && endsTagName(*wordEnd) && equalsAsciiLower(QStringView(at, wordEnd), u"script");
    };
    // The escaped and double-escaped states read dashes, "<" and "-->" alike.
    auto readEscaped = [&](char16_t c, State plain, State dash, State dashDash, State lessThan) {
        if (c == u'-')
            state = state == plain ? dash : dashDash;
        else if (c == u'<')
            state = lessThan;
        else if (c == u'>' && state == dashDash)
            state = State::Data;
        else
            state = plain;
        ++p;
    };
    // A tag name's word at `at` that, ended by a space, "/" or ">" (which
    // is read too), switches to `ifScript` when it is "script" and to
    // `otherwise` when not; any other end leaves the character after the
    // word to `otherwise`. False when the markup ends in the word.
    auto switchOnWord = [&](Position at, State ifScript, State otherwise) {
        const bool script = scriptWordAt(at);
        if (wordEnd == end)
            return false;
        p = wordEnd;
        state = otherwise;
        if (endsTagName(*p)) {
            state = script ? ifScript : otherwise;
            ++p;
        }
        return true;
    };
    while (p != end) {
        const char16_t c = *p;
        switch (state) {
        case State::Data:
            if (c == u'<')
                state = State::LessThan;
            ++p;
            break;
        case State::LessThan:
        case State::EscapedLessThan:
            if (c == u'/') {
                // "</script" ends the script, escaped or not.
                if (scriptWordAt(p + 1))
                    return afterTag(wordEnd, end);
                if (wordEnd == end)
                    return nullptr;
                p = wordEnd;
                state = state == State::LessThan ? State::Data : State::Escaped;
            } else if (c == u'!' && state == State::LessThan) {
                state = State::EscapeStart;
                ++p;
            } else if (isAsciiAlpha(c) && state == State::EscapedLessThan) {
                // A start tag's name: "<script" followed by a space, "/" or ">"
                // escapes once more.
                if (!switchOnWord(p, State::DoubleEscaped, State::Escaped))
                    return nullptr;
            } else {
                state = state == State::LessThan ? State::Data : State::Escaped;
            }
            break;
        case State::EscapeStart:
        case State::EscapeStartDash:
            if (c == u'-') {
                state = state == State::EscapeStart ? State::EscapeStartDash : State::EscapedDashDash;
                ++p;
            } else {
                state = State::Data;
            }
            break;
        case State::Escaped:
        case State::EscapedDash:
        case State::EscapedDashDash:
            readEscaped(c, State::Escaped, State::EscapedDash, State::EscapedDashDash, State::EscapedLessThan);
            break;
        case State::DoubleEscaped:
        case State::DoubleEscapedDash:
        case State::DoubleEscapedDashDash:
            readEscaped(c, State::DoubleEscaped, State::DoubleEscapedDash, State::DoubleEscapedDashDash,
                State::DoubleEscapedLessThan);
            break;
        case State::DoubleEscapedLessThan:
            // "</script" followed by a space, "/" or ">" goes back to the
            // escaped state.
            if (c == u'/') {
                if (!switchOnWord(p + 1, State::Escaped, State::DoubleEscaped))
                    return nullptr;
            } else {
                state = State::DoubleEscaped;
            }
            break;
        }
    }
    return nullptr;
}

// What the tokenizer reads after a start tag of `name` in a body.
AfterStartTag contentAfterStartTag(QStringView name)
{
    static constexpr QStringView text[]
        = { u"title", u"textarea", u"style", u"xmp", u"iframe", u"noembed", u"noframes", u"noscript" };
    static constexpr QStringView unfollowed[] = { u"svg", u"math", u"select", u"template", u"plaintext", u"frameset" };
    // The names most tags have (a, b, p, td, tr, …) are none of these.
    if (name.size() < 3)
        return {};
    if (equalsAsciiLower(name, u"script"))
        return { Content::Script, u"script" };
    for (QStringView known : text)
        if (equalsAsciiLower(name, known))
            return { Content::Text, known };
    for (QStringView known : unfollowed)
        if (equalsAsciiLower(name, known))
            return { Content::Unfollowed, known };
    return {};
}

} // namespace nivaro::html::tokens
