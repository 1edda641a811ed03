#include "integration/ElementWalk.h"
#include "integration/PageTemplates.h"
#include "integration/RuleContext.h"
#include "integration/Rules.h"

namespace nivaro::rules {

using html::Element;

namespace {

const QString Blank = QStringLiteral("&nbsp");

// Every table from the one after `skipped` tables on, in document order, the
// first in `first` and the others in `next`; nested tables count like any
// other, so a nested table is kept inside its parent and again on its own.
void collectTables(RuleContext& context, int skipped, TableWrap first, TableWrap next)
{
    Counter16 tables;
    walkElements(context.elements(), [&](Element& element) {
        if (!hasTag(element, u"TABLE"))
            return WalkStep::Continue;
        // Past 32767 tables the count stays where it is, still above `skipped`.
        (void)tables.increment();
        if (tables.value() <= skipped)
            return WalkStep::Continue;
        const QString wrapped = wrapTable(context.newMarkup.isEmpty() ? first : next, element);
        if (context.newMarkup.size() + wrapped.size() > context.collectLimit())
            return WalkStep::Stop;
        context.newMarkup += wrapped;
        return WalkStep::Continue;
    });
}

} // namespace

void zBookHost(RuleContext& context)
{
    // 1. Nothing of the page is kept but the listing table.
    context.newMarkup.clear();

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
        context.newMarkup = wrapTable(TableWrap::White, table);
        // 2.4
        return WalkStep::Stop;
    });

    // 3.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));
    context.clearBackgroundImage();

    // 4.
    context.writeBody(context.captionHeader() + context.newMarkup);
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
        // 2.3
        context.newMarkup = wrapTable(TableWrap::Plain, table);
        // 2.4
        return WalkStep::Stop;
    });

    // 3.
    context.setLinkColours();

    // 4. No caption header, no anchor.
    context.writeBody(context.newMarkup);
}

void equipmentBoard(RuleContext& context)
{
    // 1.
    context.newMarkup.clear();

    // 2. Every table from the third on.
    collectTables(context, 2, TableWrap::White, TableWrap::SpacedWhite);

    // 3.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));
    context.clearBackgroundImage();

    // 4. The header links to the site's own page for adding an advertisement.
    const QString header = context.equipmentBoardHeader();

    // 5.
    context.writeBody(header + context.newMarkup);
}

void forumSite(RuleContext& context)
{
    // 1.
    context.newMarkup.clear();

    // 2. Every table from the seventh on.
    collectTables(context, 6, TableWrap::White, TableWrap::SpacedWhite);

    // 3.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));
    context.clearBackgroundImage();

    // 4. and 5. The plain caption header.
    context.writeBody(context.captionHeader() + context.newMarkup);
}

} // namespace nivaro::rules
