#include "integration/PageTemplates.h"
#include "integration/RuleContext.h"
#include "integration/Rules.h"
#include "integration/TextOperations.h"

namespace nivaro::rules {

namespace {

// The new markup becomes the tail of the page markup from `p`; when that
// step fails, the new markup keeps what it held.
void tailOfPage(RuleContext& context, qsizetype p)
{
    if (std::optional<QString> tail = text::tailFrom(context.pageMarkup(), p))
        context.newMarkup = std::move(*tail);
}

void writeWithCaptionAndAnchor(RuleContext& context)
{
    const QString heading = context.captionHeader();
    QString markup;
    markup.reserve(heading.size() + context.newMarkup.size() + BottomAnchor.size());
    markup += heading;
    markup += context.newMarkup;
    markup += BottomAnchor;
    context.writeBody(markup);
}

} // namespace

void guestbookHost(RuleContext& context)
{
    const QString& page = context.pageMarkup();

    // 1. From the first named anchor on; without one (position 0) the step
    //    fails and the whole page stays.
    const qsizetype p = text::findFirst(page, u"<a name=");
    tailOfPage(context, p);

    // 2. Up to the anchor of the writing form; without it (length -1) nothing is cut.
    const qsizetype q = text::findFirst(context.newMarkup, u"<a name=write");
    (void)text::keepHeadOf(context.newMarkup, q - 1);

    // 3. The site keeps sending after the list; stop it, and let the events
    //    that are waiting run (a nested IntegratePage returns at once).
    context.host().stopLoading();
    context.host().processPendingEvents();

    // 4. The page keeps the site's own colours.

    // 5. The caption header, the new markup and the bottom anchor.
    writeWithCaptionAndAnchor(context);
}

void webForum(RuleContext& context)
{
    const QString& page = context.pageMarkup();

    // 1. After the first rule line and the one character after it; without a
    //    rule line (position 0) only the first four characters go.
    const qsizetype p = text::findFirst(page, u"<HR>");
    tailOfPage(context, p + 5);

    // 2. Up to the last bold-font closing and the two characters after it.
    const qsizetype q = text::findLast(context.newMarkup, u"</B></FONT>");
    (void)text::keepHeadOf(context.newMarkup, q + 12);

    // 3. Full-width tables narrowed, white and centred. Only a quoted width
    //    matches: "100%" followed by a double quote.
    context.newMarkup = text::replaceAll(std::move(context.newMarkup), u"100%\"", u"85%\" bgcolor=white align=center");

    // 4. Link colours, text colour black.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("black"));

    // 5. The caption header, the new markup and the bottom anchor.
    writeWithCaptionAndAnchor(context);
}

void companyBbs(RuleContext& context)
{
    const QString& page = context.pageMarkup();

    // 1. After the first rule line.
    qsizetype p = text::findFirst(page, u"<HR>");
    tailOfPage(context, p + 5);

    // 2. After the second rule line.
    p = text::findFirst(context.newMarkup, u"<HR>");
    (void)text::keepTailFrom(context.newMarkup, p + 5);

    // 3. The last rule line and all after it dropped; with none left (length
    //    -1) nothing is cut.
    const qsizetype q = text::findLast(context.newMarkup, u"<HR>");
    (void)text::keepHeadOf(context.newMarkup, q - 1);

    // 4. Tables 98% wide narrowed, white and centred (a quoted width only).
    context.newMarkup = text::replaceAll(std::move(context.newMarkup), u"98%\"", u"85%\" bgcolor=white align=center");

    // 5. Rule lines between the messages become line breaks.
    context.newMarkup = text::replaceAll(std::move(context.newMarkup), u"<HR>", u"<br>");

    // 6. Up to the last centring closing and the two characters after it.
    const qsizetype r = text::findLast(context.newMarkup, u"</CENTER>");
    if (r > 0)
        (void)text::keepHeadOf(context.newMarkup, r + 10);

    // 7. Link colours, text colour #000000.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));

    // 8. The caption header, the new markup and the bottom anchor.
    writeWithCaptionAndAnchor(context);
}

} // namespace nivaro::rules
