#pragma once

#include "integration/IntegrationOutcome.h"

#include <QString>
#include <QStringView>

namespace nivaro {

// The scripts that page rewriting runs in the shown page. They all run in the
// program's own script world (isolated from the page's scripts, sharing its
// document), so that nothing the page defines can stand in their way.

// Run as each top-level document is created: keeps the document's root
// undisplayed, so that the browser neither lays out nor paints a page that
// the splash box covers and that is about to be rewritten.
QString coverScript();
// Displays the root again; harmless when it is displayed. Answers true.
QString revealScript();

// How the body's attributes are written.
enum class BodyAttributeWrite {
    Set,     // the listed attributes are set, the others stay
    Replace, // the body ends up with exactly the listed attributes
};

// Replaces the body's inner markup with `body.markup`, writes
// `body.attributes` and displays the root, in one script. With `readBefore`, the body as it stood
// before (inner markup and attributes) is the script's answer, as an object
// { markup, attributes: [[name, value], ...] }; else the answer is true. With
// no body the answer is null and nothing changes. Built where the markup was
// made: for a big page this is page-sized work.
QString bodyWriteScript(const PageBody& body, BodyAttributeWrite how, bool readBefore);

// `text` as a JavaScript string literal, in double quotes.
QString javaScriptString(QStringView text);

} // namespace nivaro
