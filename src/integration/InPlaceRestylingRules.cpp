#include "integration/ElementWalk.h"
#include "integration/PageTemplates.h"
#include "integration/RuleContext.h"
#include "integration/Rules.h"

#include <cstdint>

namespace nivaro::rules {

using html::Element;

namespace {

// Where the TradeBoard walk stands relative to the page's first heading and forms.
enum TradeBoardState : std::int16_t {
    NothingSeen = 0,
    CaptionWritten = 1, // the caption is in the first heading
    FormPassed = 2,
    BlockBlanked = 3, // the centred block after the first heading is blanked
};

} // namespace

void tradeBoard(RuleContext& context)
{
    // 1. The new markup starts empty.
    context.newMarkup.clear();

    // 2. Restyle the elements by where they stand: tables before the first
    //    form white with a teal border, after it borderless and silver; rule
    //    lines white; the first heading, before any form, gets the caption;
    //    the first centring block after it, also before any form, is blanked.
    //    The walk covers the whole list, however long.
    std::int16_t state = NothingSeen;
    walkElements(context.elements(), [&](Element& element) {
        const QString tag = element.tagName();
        if (tag == u"FORM") {
            state = FormPassed;
        } else if (tag == u"TABLE") {
            if (state == FormPassed) {
                element.setAttribute(u"border", QStringLiteral("0"));
                element.setAttribute(u"bgcolor", QStringLiteral("silver"));
            } else {
                element.setAttribute(u"bgcolor", QStringLiteral("white"));
                element.setAttribute(u"bordercolor", QStringLiteral("#669999"));
            }
        } else if (tag == u"HR") {
            element.setAttribute(u"color", QStringLiteral("white"));
        } else if (tag == u"H2") {
            if (state == NothingSeen) {
                element.setInnerText(context.selectedBoardCaption());
                state = CaptionWritten;
            }
        } else if (tag == u"CENTER") {
            if (state == CaptionWritten) {
                (void)element.setInnerHTML(u"&nbsp");
                state = BlockBlanked;
            }
        }
        return WalkStep::Continue;
    });

    // 3. The first table, with the changes of step 2 inside it.
    walkElements(context.elements(), [&](Element& table) {
        if (!hasTag(table, u"TABLE"))
            return WalkStep::Continue;
        context.startMarkup();
        appendWrappedTable(context.newMarkup, TableWrap::Teal, table);
        return WalkStep::Stop;
    });

    // 4. Link colours, text colour #000000, no background image.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));
    context.clearBackgroundImage();

    // 5. The caption is in the page's own heading; no header.
    context.writeBody(context.newMarkup);
}

void buildersGuestbook(RuleContext& context)
{
    // 1. The first two tables, nested ones counted, lose their first row.
    Counter16 tables;
    walkElements(context.elements(), [&](Element& table) {
        if (!hasTag(table, u"TABLE"))
            return WalkStep::Continue;
        (void)tables.increment();
        if (tables.value() == 1 || tables.value() == 2)
            (void)table.deleteRow(0);
        return WalkStep::Continue;
    });

    // 2. Link colours, text colour #000000.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));

    // 3. The whole page as it now is, under the caption header.
    if (const std::optional<QString> page = context.captionHeaderAndBodyMarkup())
        context.writeBody(*page);

    // 4. Text the page does not colour itself ends up white.
    context.setForegroundColour(QStringLiteral("white"));
}

void netGuestbook(RuleContext& context)
{
    // 1. Link colours, text colour #000000, no background image.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));
    context.clearBackgroundImage();

    // 2. The whole page under the caption header.
    if (const std::optional<QString> page = context.captionHeaderAndBodyMarkup())
        context.writeBody(*page);
}

} // namespace nivaro::rules
