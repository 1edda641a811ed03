#include "integration/ElementWalk.h"
#include "integration/PageTemplates.h"
#include "integration/RuleContext.h"
#include "integration/Rules.h"
#include "integration/TextOperations.h"

namespace nivaro::rules {

using html::Element;
using html::ElementList;

void metalExchange(RuleContext& context)
{
    // 1. The new markup starts empty.
    context.newMarkup.clear();

    // 2. Into the second table, after dropping the first cell of its first
    //    row. A first row without cells, or no row, fails that deletion only.
    ElementList* current = &context.elements();
    {
        Counter16 tables;
        walkElements(*current, [&](Element& table) {
            if (!hasTag(table, u"TABLE"))
                return WalkStep::Continue;
            (void)tables.increment();
            if (tables.value() != 2)
                return WalkStep::Continue;
            if (Element* row = table.rows().item(0))
                (void)row->deleteCell(0);
            current = &table.all();
            return WalkStep::Stop;
        });
    }

    // 3. The second and third tables inside it hold the listing.
    {
        Counter16 tables;
        walkElements(*current, [&](Element& table) {
            if (!hasTag(table, u"TABLE"))
                return WalkStep::Continue;
            (void)tables.increment();
            if (tables.value() == 2) {
                (void)table.deleteRow(0);
                if (Element* row = table.rows().item(0))
                    row->setAttribute(u"bgcolor", QStringLiteral("white"));
                context.startMarkup(context.captionHeader());
                appendWrappedTable(context.newMarkup, TableWrap::Plain, table);
                return WalkStep::Continue;
            }
            if (tables.value() == 3) {
                table.setAttribute(u"bgcolor", QStringLiteral("white"));
                appendWrappedTable(context.newMarkup, TableWrap::SpacedPlain, table);
                return WalkStep::Stop;
            }
            return WalkStep::Continue;
        });
    }

    // 4. The site's light-blue cells become white.
    context.newMarkup = text::replaceAll(std::move(context.newMarkup), u"#e1f2fd", u"white");

    // 5. Link colours only.
    context.setLinkColours();

    // 6. The caption header is already in front; no anchor.
    context.writeBody(context.newMarkup);
}

void listGuestbook(RuleContext& context)
{
    // 1. The new markup keeps the page markup.

    // 2. Into the third division; with fewer, the document's list stays current.
    ElementList* current = &context.elements();
    {
        Counter16 divisions;
        walkElements(*current, [&](Element& division) {
            if (!hasTag(division, u"DIV"))
                return WalkStep::Continue;
            (void)divisions.increment();
            if (divisions.value() != 3)
                return WalkStep::Continue;
            current = &division.all();
            return WalkStep::Stop;
        });
    }

    // 3. Into the first row of the first table, after dropping its first cell.
    //    A table without rows leaves the current list as it is.
    walkElements(*current, [&](Element& table) {
        if (!hasTag(table, u"TABLE"))
            return WalkStep::Continue;
        if (Element* row = table.rows().item(0)) {
            (void)row->deleteCell(0);
            current = &row->all();
        }
        return WalkStep::Stop;
    });

    // 4. In the first table found there, rows 1, 2, 4 and 6 go (each index
    //    counts the rows left by the deletions before it); the walk then runs
    //    on to the end of the list without further effect. The caption header
    //    of step 6 goes in front of the table's markup now: the rule lets no
    //    events run, so the caption is the same, and the result is built once.
    bool headed = false;
    {
        Counter16 tables;
        walkElements(*current, [&](Element& table) {
            if (!hasTag(table, u"TABLE"))
                return WalkStep::Continue;
            (void)tables.increment();
            if (tables.value() != 1)
                return WalkStep::Continue;
            for (int index : { 0, 0, 1, 2 })
                (void)table.deleteRow(index);
            context.startMarkup(context.captionHeader());
            appendWrappedTable(context.newMarkup, TableWrap::Plain, table);
            headed = true;
            return WalkStep::Continue;
        });
    }

    // 5. Link colours, text colour #000000.
    context.setLinkColours();
    context.setTextColour(QStringLiteral("#000000"));

    // 6. Without a table the caption header goes in front of the page markup.
    context.writeBody(headed ? context.newMarkup : context.captionHeader() + context.newMarkup);
}

} // namespace nivaro::rules
