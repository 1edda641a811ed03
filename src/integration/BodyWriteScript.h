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
// before is the script's answer, as an object { text: { key, length },
// attributes: [[name, value], ...] }, its inner markup stored in the page
// under `key` (read it with storedTextPieceScript); else the answer is true. With
// no body the answer is null and nothing changes. Built where the markup was
// made: for a big page this is page-sized work.
QString bodyWriteScript(const PageBody& body, BodyAttributeWrite how, bool readBefore);

// Statements that keep the string value of `expression` in the page, in the
// program's world, under a new key, and leave { key, length } in the variable
// `stored`. A page-sized text is read back in pieces: one answer of a whole
// page's size is turned into a Qt value on the interface thread at once and
// holds the window up for tens of milliseconds.
QString storedTextStatements(const QString& expression);
// Answers `length` characters of the text stored under `key` from `from` on,
// or null when there is no such text (the document is another by now); the
// `last` piece's reading forgets the text.
QString storedTextPieceScript(qint64 key, qint64 from, qint64 length, bool last);

// `text` as a JavaScript string literal, in double quotes.
QString javaScriptString(QStringView text);

} // namespace nivaro
