/*
 * Builds the digest as one HTML string. A first pass over the outcomes gathers the totals for the
 * summary line; a second pass over the boards appends either the listing or a line with the
 * outcome's message. Boards and outcomes are paired by index, so both lists must be in the same
 * order. Captions, messages and the title are escaped here, while a board's rewritten markup goes
 * in as it is.
 */
#include "digest/DigestPage.h"

#include "integration/PageTemplates.h"

namespace nivaro {

namespace {

// The name is compared exactly, in lower case; if the attribute occurs twice, the last value wins.
QString textColourOf(const RewrittenBoard& page)
{
    QString colour;
    for (const BodyAttribute& attribute : page.body.attributes)
        if (attribute.name == u"text")
            colour = attribute.value;
    return colour;
}

// A colour attribute's value goes into a style only when it is plainly one.
bool isPlainColour(const QString& value)
{
    // "#003333" and "teal" pass; "rgb(0,0,0)" does not, nor does anything with a quote or a
    // semicolon, which could end the style attribute or start another property.
    for (const QChar c : value)
        if (!(c.isLetterOrNumber() || c == u'#'))
            return false;
    return !value.isEmpty();
}

} // namespace

QString digestPageMarkup(const QString& title, const QList<DigestBoard>& boards, const QList<BoardOutcome>& outcomes,
    std::chrono::milliseconds fetchLimit, std::chrono::milliseconds parseLimit)
{
    int shownBoards = 0;
    int ads = 0;
    int fresh = 0;
    bool running = false;
    for (const BoardOutcome& outcome : outcomes) {
        // One unfinished outcome is enough to replace the totals with the loading line.
        running = running || !outcome.isDone();
        if (outcome.status != BoardOutcome::Status::Shown)
            continue;
        ++shownBoards;
        ads += int(outcome.page.ads.size());
        fresh += outcome.newCount();
    }

    QString page;
    // A size estimate to spare repeated reallocation: 4096 for the head and summary, 256 per board
    // for its wrapper. A longer page still grows as needed.
    qsizetype size = 4096;
    for (const BoardOutcome& outcome : outcomes)
        size += outcome.page.body.markup.size() + 256;
    page.reserve(size);

    const QString heading = QStringLiteral("Все доски раздела: %1").arg(title.toHtmlEscaped());
    page += QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
        "<style>body{background-color:#669999;color:#000000;font-family:Arial,sans-serif;padding-top:28px}"
        "a:visited,a:active{color:#003333}"
        ".nivaro-summary{color:#ffffff;text-align:center}"
        ".nivaro-board{margin:0 0 28px 0}"
        ".nivaro-failed{width:85%;margin:6px auto;padding:6px 10px;background-color:#fff4e0;"
        "color:#000000;border-left:6px solid #cc6600}</style></head>\n"
        "<body bgcolor=\"#669999\" vlink=\"#003333\" alink=\"#003333\">\n"
        "<center><h1><font color=\"white\">%1</font></h1></center>\n")
                .arg(heading);
    page += running ? QStringLiteral("<p class=\"nivaro-summary\">Досок в разделе: %1. Доски загружаются, "
                                     "их объявления появятся здесь все сразу.</p>\n")
                          .arg(boards.size())
                    : QStringLiteral("<p class=\"nivaro-summary\">Досок в разделе: %1, показано: %2. "
                                     "Объявлений: %3, из них новых: %4.</p>\n")
                          .arg(boards.size())
                          .arg(shownBoards)
                          .arg(ads)
                          .arg(fresh);

    for (qsizetype i = 0; i < boards.size(); ++i) {
        const DigestBoard& board = boards[i];
        // There may be fewer outcomes than boards: with three boards and one outcome, the last two
        // get a default outcome instead of an index past the end.
        const BoardOutcome outcome = i < outcomes.size() ? outcomes[i] : BoardOutcome();
        if (outcome.status != BoardOutcome::Status::Shown) {
            // The caption and the message go in with one arg() call, so a "%3" inside a caption
            // stays text and is not replaced by the message.
            page += QStringLiteral("<p class=\"nivaro-failed\" id=\"board-%1\"><b>%2</b>: %3</p>\n")
                        .arg(i)
                        .arg(board.caption.toHtmlEscaped(),
                            outcomeMessage(outcome, fetchLimit, parseLimit).toHtmlEscaped());
            continue;
        }
        // The listing loses its own body element here, so the board's text colour is carried over
        // to the div around it.
        const QString colour = textColourOf(outcome.page);
        page += QStringLiteral("<div class=\"nivaro-board\" id=\"board-%1\"%2>\n")
                    .arg(i)
                    .arg(isPlainColour(colour) ? QStringLiteral(" style=\"color:%1\"").arg(colour) : QString());
        // The rules that put no heading of their own get the caption header.
        if (outcome.page.heading.isEmpty())
            page += captionHeader(board.caption.toHtmlEscaped());
        // Appended rather than passed through arg(), so a "%1" in an ad's text is left alone.
        page += outcome.page.body.markup;
        page += QStringLiteral("\n</div>\n");
    }
    page += QStringLiteral("</body></html>\n");
    return page;
}

} // namespace nivaro
