#pragma once

#include "integration/IntegrationOutcome.h"

#include <QString>
#include <QStringList>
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
    Set, // the listed attributes are set, the others stay
    Replace, // the body ends up with exactly the listed attributes
};

// Replaces the body's inner markup with `body.markup`, writes
// `body.attributes` and displays the root, in one script. With `readBefore`, the body as it stood
// before is the script's answer, as an object { text: { key, length },
// attributes: [[name, value], ...] }, its inner markup stored in the page
// under `key` (read it with storedTextPieceScript); else the answer is true. With
// no body the answer is null and nothing changes. Built where the markup was
// made: for a big page this is page-sized work. A write in pieces still
// under way in the page is given up.
QString bodyWriteScript(const PageBody& body, BodyAttributeWrite how, bool readBefore);

// A body written in pieces: the first script does what bodyWriteScript does
// with the body's first screenful, a small, closed part of its markup, so
// that the browser lays out and paints that much at once; each of `rest`,
// run in turn after it, appends the next piece where it belongs, answering
// true, or false (and nothing changes) once the page holds another write or
// another document. They are best sent once the first screen is painted
// (firstPiecePaintedScript): the rest would hold up its paint. Where the markup cannot be cut safely (see
// html::markupPieces), `rest` is empty and `first` writes it whole.
struct BodyWriteScripts
{
    QString first;
    QStringList rest;
    quint64 id = 0;
};

// About a screenful of a rewritten board page: the first piece.
inline constexpr qsizetype FirstBodyPiece = 16 * 1024;
// The later pieces: the browser lays the body out again after each, and a big
// table's layout is most of a big page's time, so the rest goes in as few
// pieces as the interface thread sends without a stall (a 5 MB board page's
// rest in one piece painted whole some 0.3 s sooner than in pieces growing
// from 256 Ki to 1 Mi characters, with no longer stall).
inline constexpr qsizetype LaterBodyPiece = 8 * 1024 * 1024;

// `id` tells this write's pieces from another's in the same document.
BodyWriteScripts bodyWriteScripts(const PageBody& body, BodyAttributeWrite how, bool readBefore, quint64 id,
    qsizetype firstPiece = FirstBodyPiece, qsizetype laterPiece = LaterBodyPiece);

// Statements that keep the string value of `expression` in the page, in the
// program's world, under a new key, and leave { key, length } in the variable
// `stored`. A page-sized text is read back in pieces: one answer of a whole
// page's size is turned into a Qt value on the interface thread at once and
// holds the window up for tens of milliseconds.
QString storedTextStatements(const QString& expression);
// Answers whether the first piece of the write `id` has been painted; null
// when the page holds no such write (another write or document).
QString firstPiecePaintedScript(quint64 id);
// The same for a text made when it is first read, by calling the function
// `function`: `stored` is { key, later: true }, and storedTextLengthScript
// makes the text and answers its length.
QString storedLaterTextStatements(const QString& function);
QString storedTextLengthScript(qint64 key);
// Answers `length` characters of the text stored under `key` from `from` on,
// or null when there is no such text (the document is another by now); the
// `last` piece's reading forgets the text.
QString storedTextPieceScript(qint64 key, qint64 from, qint64 length, bool last);

// For a page shown in place of another while that loads: marks what the
// document shows now `number`, for paintedWriteScript, once a frame has been
// painted with it. Answers true.
QString paintedMarkScript(quint64 number);
// The number of the last numbered write painted; 0 for none.
QString paintedWriteScript();

// `text` as a JavaScript string literal, in double quotes.
QString javaScriptString(QStringView text);

} // namespace nivaro
