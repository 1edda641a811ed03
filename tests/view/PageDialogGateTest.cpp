#include "view/PageDialogGate.h"

#include <gtest/gtest.h>

using namespace nivaro;
using Decision = PageDialogGate::Decision;

namespace {

// Opens and closes one dialog when the gate lets it; what the gate said.
Decision showOne(PageDialogGate& gate, bool refuseRest = false)
{
    const Decision decision = gate.ask();
    if (decision != Decision::Refuse) {
        gate.opened();
        gate.closed(refuseRest);
    }
    return decision;
}

} // namespace

TEST(PageDialogGate, OneAtATimeAndFromTheSecondOnTheRestCanBeRefused)
{
    PageDialogGate gate;
    gate.loadStarted();
    gate.loadFinished();
    EXPECT_EQ(showOne(gate), Decision::Show);
    EXPECT_EQ(showOne(gate), Decision::ShowWithRefusal);
    // While one is open, another is refused.
    gate.opened();
    EXPECT_EQ(gate.ask(), Decision::Refuse);
    gate.closed(false);
    // Refused by the user: none more of this document; the next one starts afresh.
    EXPECT_EQ(showOne(gate, true), Decision::ShowWithRefusal);
    EXPECT_EQ(gate.ask(), Decision::Refuse);
    gate.loadStarted();
    EXPECT_EQ(showOne(gate), Decision::Show);
    // A dialog while the page still loads counts for its document: the load's
    // end does not start the count again.
    gate.loadFinished();
    EXPECT_EQ(showOne(gate), Decision::ShowWithRefusal);
}

TEST(PageDialogGate, APageTheUserLeftAsksForNothingUntilTheNextHasLoaded)
{
    const struct
    {
        const char* name;
        bool nextLoad; // Open: a new load starts after leaving; Stop: none does
    } rows[] = { { "Open", true }, { "Stop", false } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PageDialogGate gate;
        gate.loadStarted();
        EXPECT_EQ(showOne(gate), Decision::Show);
        gate.pageLeft();
        EXPECT_EQ(gate.ask(), Decision::Refuse);
        if (row.nextLoad)
            gate.loadStarted();
        EXPECT_EQ(gate.ask(), Decision::Refuse); // the old page's scripts still run
        gate.loadFinished();
        if (row.nextLoad) {
            EXPECT_EQ(showOne(gate), Decision::Show);
        } else {
            // The stopped load's own end brings nothing back.
            EXPECT_EQ(gate.ask(), Decision::Refuse);
            gate.loadStarted();
            gate.loadFinished();
            EXPECT_EQ(showOne(gate), Decision::Show);
        }
    }
}
