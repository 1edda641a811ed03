#include "integration/IntegrationOutcome.h"

#include "html/Document.h"

namespace nivaro {

QString tablesCutNotice()
{
    return QStringLiteral("Страница слишком велика: показаны не все её таблицы.");
}

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isTagSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

// Where a tag that starts at `from` (just after its name's first letter)
// ends: past its ">", attribute values in quotes skipped as the tokenizer
// skips them; -1 when the markup ends first.
qsizetype afterTag(QStringView markup, qsizetype from)
{
    const qsizetype size = markup.size();
    qsizetype i = from;
    while (i < size) {
        const QChar c = markup[i];
        if (c == u'>')
            return i + 1;
        if (c != u'=') {
            ++i;
            continue;
        }
        // A value: quoted up to its quote, unquoted up to a blank or ">".
        ++i;
        while (i < size && isTagSpace(markup[i]))
            ++i;
        if (i < size && (markup[i] == u'"' || markup[i] == u'\'')) {
            const qsizetype close = markup.indexOf(markup[i], i + 1);
            if (close < 0)
                return -1;
            i = close + 1;
        }
    }
    return -1;
}

// Whether a quick look finds text that the body would show: a character
// other than white space outside every tag and comment. Markup in which the
// look could be wrong (template contents and framesets are not the body's
// text; character references other than the no-break space need decoding)
// is left to the parse.
enum class QuickLook { FoundText, Unsure };

QuickLook lookForText(QStringView markup)
{
    const qsizetype size = markup.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = markup[i];
        if (c == u'&') {
            // A no-break space, as the rules blank cells with it, is white
            // space; any other reference needs decoding.
            const QStringView reference = markup.sliced(i);
            if (!reference.startsWith(u"&nbsp"))
                return QuickLook::Unsure;
            i += reference.startsWith(u"&nbsp;") ? 6 : 5;
            continue;
        }
        if (c != u'<') {
            if (!c.isSpace() && !c.isNull())
                return QuickLook::FoundText;
            ++i;
            continue;
        }
        const QStringView rest = markup.mid(i);
        qsizetype next = -1;
        if (rest.size() > 1 && isAsciiLetter(rest[1])) {
            if (rest.startsWith(u"<template", Qt::CaseInsensitive)
                || rest.startsWith(u"<frameset", Qt::CaseInsensitive))
                return QuickLook::Unsure;
            next = afterTag(markup, i + 2);
        } else if (rest.startsWith(u"</") && rest.size() > 2 && isAsciiLetter(rest[2])) {
            next = afterTag(markup, i + 3);
        } else if (rest.startsWith(u"<!--")) {
            if (rest.startsWith(u"<!-->") || rest.startsWith(u"<!--->"))
                return QuickLook::Unsure;
            const qsizetype close = markup.indexOf(u"-->", i + 4);
            if (close < 0 || markup.indexOf(u"--!>", i + 4) >= 0)
                return QuickLook::Unsure;
            next = close + 3;
        } else if (rest.startsWith(u"<!") || rest.startsWith(u"<?") || rest.startsWith(u"</")) {
            // Bogus comments, up to the next ">".
            const qsizetype close = markup.indexOf(u'>', i + 2);
            next = close < 0 ? -1 : close + 1;
        } else {
            // A "<" that starts nothing is text.
            return QuickLook::FoundText;
        }
        if (next < 0)
            return QuickLook::Unsure;
        i = next;
    }
    return QuickLook::Unsure;
}

} // namespace

bool ruleKeptNothing(const IntegrationOutcome& outcome)
{
    if (outcome.status != IntegrationOutcome::Status::Rewritten || !outcome.body)
        return false;
    QStringView kept = outcome.body->markup;
    if (!outcome.heading.isEmpty() && kept.startsWith(outcome.heading))
        kept = kept.mid(outcome.heading.size());
    // A listing shows text within its first few tags: the quick look settles
    // nearly every page without a parse.
    if (lookForText(kept) == QuickLook::FoundText)
        return false;
    // The rest is decided by the text as the browser would show it, from
    // parsing what is left as a body: markup alone (empty cells, images, line
    // breaks) is no text, character references ("&nbsp") are.
    QString page = QStringLiteral("<!DOCTYPE html><html><head></head><body>");
    page += kept;
    page += QStringLiteral("</body></html>");
    // A body so large that it cannot be parsed within a second holds something.
    const html::ParseResult parsed = html::Document::parse(page, { std::chrono::milliseconds(1000) });
    if (!parsed.document || !parsed.document->body())
        return false;
    const QString text = parsed.document->body()->textContent();
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace nivaro
