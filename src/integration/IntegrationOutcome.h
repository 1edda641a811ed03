#pragma once

#include "catalogue/SiteKind.h"

#include <QList>
#include <QString>
#include <optional>

namespace nivaro {

// A colour property of the body element set by a rule, as an HTML attribute.
struct BodyAttribute
{
    QString name; // "bgcolor", "vlink", "alink", "text", "background"
    QString value;
    bool operator==(const BodyAttribute&) const = default;
};

// A page body as it is written back to the shown page and read from it: the
// inner markup and the attributes of the body element, in order. One type
// from the rule's writing to the browser and back to the original/rewritten
// switch, so the body is never copied from one list shape into another.
struct PageBody
{
    QString markup;
    QList<BodyAttribute> attributes;
    bool operator==(const PageBody&) const = default;
};

// What one call of IntegratePage did; the window writes `body` back to the
// shown page.
struct IntegrationOutcome
{
    enum class Status {
        Busy, // another call was running: no effect
        EmptyMarkup, // nothing handed over
        ErrorPage, // the browser's error page, reported in the splash box
        AlreadyIntegrated, // the page has been rewritten during this load
        UnknownKind, // no site kind matched: the page stays as loaded
        Rewritten, // the kind's rule ran
    };
    Status status = Status::EmptyMarkup;
    std::optional<SiteKind> kind;
    // The body the rule wrote: its inner markup and the colour attributes in
    // the order they were set. Absent when the rule wrote no markup.
    std::optional<PageBody> body;
    // The heading the rule put in front of what it kept (the caption header,
    // or the EquipmentBoard header), exactly as `body->markup` begins with it;
    // empty when the body begins with no heading of the rule's.
    QString heading;
    // The rule stopped collecting tables before the page's last one, as the
    // result would have grown past its limit: the window says the page is
    // shown in part.
    bool tablesCut = false;
    // ruleKeptNothing of this outcome, decided where the rule ran, so that
    // whoever shows the page never looks through its markup again.
    bool keptNothing = false;
};

// The status bar text for a page whose tables were not all collected.
QString tablesCutNotice();

// Whether a rewrite kept nothing of the page but its heading: the rule wrote
// a body, and that body's text, once the leading heading is taken off, is
// blank (white space and no-break spaces only). This is what a board page
// looks like when its listing is not where the rule looks for it, say a
// ZBookHost page with fewer than five tables.
bool ruleKeptNothing(const IntegrationOutcome& outcome);

} // namespace nivaro
