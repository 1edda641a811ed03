#pragma once

#include "app/PrintDialogs.h"

// Page setup and print dialogs answered in advance, so no test waits on a
// modal box; they count how often they were shown.
struct AnsweredDialogs final : nivaro::PrintDialogs {
    bool accept = true;
    int pageSetups = 0;
    int prints = 0;
    bool pageSetup(QPrinter&, QWidget*) override
    {
        ++pageSetups;
        return accept;
    }
    bool print(QPrinter&, QWidget*) override
    {
        ++prints;
        return accept;
    }
};
