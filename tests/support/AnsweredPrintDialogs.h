#pragma once

#include "app/PrintDialogs.h"

#include <QPageLayout>
#include <QPrinter>

// Page setup and print dialogs answered in advance, so no test waits on a
// modal box; they count how often they were shown.
struct AnsweredDialogs final : nivaro::PrintDialogs
{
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
    // The preview: what its printer was set to when it opened; it renders
    // onto that printer when told to, and prints from it when `accept`.
    int previews = 0;
    bool renderInPreview = false;
    QPageLayout previewLayout;
    bool printPreview(QPrinter& printer, QWidget*, const Paint& paint) override
    {
        ++previews;
        previewLayout = printer.pageLayout();
        if (renderInPreview)
            paint(&printer);
        return accept;
    }
};
