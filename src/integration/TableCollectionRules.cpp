#include "integration/ElementWalk.h"
#include "integration/PageTemplates.h"
#include "integration/RuleContext.h"
#include "integration/Rules.h"

namespace nivaro::rules {

using html::Element;

namespace {

const QString Blank = QStringLiteral("&nbsp");

// Appends every table from the one after `skipped` tables on to the new
// markup, in document order, the first in `first` and the others in `next`;
// nested tables count like any other, so a nested table is kept inside its
// parent and again on its own.
void collectTables(RuleContext& context, int skipped, TableWrap first, TableWrap next)
{
    Counter16 tables;
    bool collected = false;
    walkElements(context.elements(), [&](Element& element) {
        if (!hasTag(element, u"TABLE"))
            return WalkStep::Continue;
        // Past 32767 tables the count stays where it is, still above `skipped`.
        (void)tables.increment();
        if (tables.value() <= skipped)
            return WalkStep::Continue;
        // Serialised in place; a table that would pass the limit is taken back.
        const qsizetype before = context.newMarkup.size();
        appendWrappedTable(context.newMarkup, collected ? next : first, element);
        if (context.newMarkup.size() > context.collectLimit()) {
            context.newMarkup.truncate(before);
            context.noteTablesCut();
            return WalkStep::Stop;
        }
        collected = true;
        return WalkStep::Continue;
    });
}

} // namespace

void zBookHost(RuleContext& context)
{
    // 1. Nothing of the page is kept but the listing table. The caption header
    //    of step 4 goes in front now: the rule lets no events run, so the
    //    caption is the same, and the page-sized result is built once.
    context.startMarkup(context.captionHeader());

    // 2. The fifth table holds the listing.
    Counter16 tables;
    walkElements(context.elements(), [&](Element& table) {
        if (!hasTag(table, u"TABLE"))
            return WalkStep::Continue;
        (void)tables.increment();
        if (tables.value() != 5)
            return WalkStep::Continue;

        // 2.1 Its first row takes the page's teal; a table without rows skips 2.1 and 2.2.
        if (Element* row = table.rows().item(0)) {
            row->setAttribute(u"bgcolor", QStringLiteral("#669999"));

            // 2.2 The first three bold texts and the links before the third one, at
            // most three, are blanked. The row's walk covers all its elements.
            Counter16 bolds;
            Counter16 links;
            walkElements(row->all(), [&](Element& element) {
                if (hasTag(element, u"B")) {
                    (void)bolds.increment();
                    if (bolds.value() >= 1 && bolds.value() <= 3)
                        (void)element.setInnerHTML(Blank);
                    if (bolds.value() == 3)
                        return WalkStep::Stop;
                } else if (hasTag(element, u"A")) {
                    (void)links.increment();
                    if (links.value() < 4)
                        (void)element.setInnerHTML(Blank);
                }
                return WalkStep::Continue;
            });
        }

        // 2.3 Read now, the table's markup carries the changes of 2.1 and 2.2.
        appendWrappedTable(context.newMarkup, TableWrap::White, table);
        // 2.4 The walk stops at that table.
        return WalkStep::Stop;
    });

    // 3. Link colours, text colour #000000, no background image.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));
    context.clearBackgroundImage();

    // 4. The caption header is already in front.
    context.writeBody(context.newMarkup);
}

void linkCatalogue(RuleContext& context)
{
    // 1. The new markup keeps the page markup: without a third table the page
    //    is written back as it came.

    // 2. The third table holds the listing.
    Counter16 tables;
    walkElements(context.elements(), [&](Element& table) {
        if (!hasTag(table, u"TABLE"))
            return WalkStep::Continue;
        (void)tables.increment();
        if (tables.value() != 3)
            return WalkStep::Continue;
        // 2.1 Its heading row goes; a table without rows keeps its content.
        (void)table.deleteRow(0);
        // 2.2 The row that was the second loses its first cell.
        if (Element* row = table.rows().item(0))
            (void)row->deleteCell(0);
        // 2.3 Its markup, wrapped, becomes the new markup.
        context.startMarkup();
        appendWrappedTable(context.newMarkup, TableWrap::Plain, table);
        // 2.4 The walk stops at that table.
        return WalkStep::Stop;
    });

    // 3. Link colours only.
    context.setLinkColours();

    // 4. No caption header, no anchor.
    context.writeBody(context.newMarkup);
}

void equipmentBoard(RuleContext& context)
{
    // 1. The header of step 4 goes in front now, as the tables are collected
    //    after it: the rule lets no events run, so the caption is the same.
    //    The header links to the site's own page for adding an advertisement.
    context.startMarkup(context.equipmentBoardHeader());

    // 2. Every table from the third on.
    collectTables(context, 2, TableWrap::White, TableWrap::SpacedWhite);

    // 3. Link colours, text colour #000000, no background image.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));
    context.clearBackgroundImage();

    // 4. and 5. The header is already in front.
    context.writeBody(context.newMarkup);
}

void forumSite(RuleContext& context)
{
    // 1. The plain caption header of step 4 goes in front now, as the tables
    //    are collected after it: the rule lets no events run.
    context.startMarkup(context.captionHeader());

    // 2. Every table from the seventh on.
    collectTables(context, 6, TableWrap::White, TableWrap::SpacedWhite);

    // 3. Link colours, text colour #000000, no background image.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));
    context.clearBackgroundImage();

    // 4. and 5. The caption header is already in front.
    context.writeBody(context.newMarkup);
}

} // namespace nivaro::rules
