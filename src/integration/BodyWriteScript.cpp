#include "integration/BodyWriteScript.h"

#include "html/MarkupPieces.h"

#include <limits>

namespace nivaro {

namespace {

// Each document of the program's world keeps its cover here; the page's own
// scripts live in another world and cannot reach it.
constexpr QStringView CoverName = u"__nivaroCover";
// Page-sized texts the program reads in pieces, by key, and the last key.
constexpr QStringView StoredTextsName = u"__nivaroTexts";
constexpr QStringView StoredTextCountName = u"__nivaroTextCount";
// The body write in pieces under way: its id and the elements its pieces
// left open, from the body down.
constexpr QStringView PiecesName = u"__nivaroPieces";
// The number of the last numbered write that has been painted.
constexpr QStringView PaintedWriteName = u"__nivaroPainted";

QString revealStatements()
{
    return QStringLiteral("  var cover = window.%1;\n"
                          "  if (cover) {\n"
                          "    document.adoptedStyleSheets = document.adoptedStyleSheets.filter("
                          "function (s) { return s !== cover; });\n"
                          "  }\n"
                          "  window.%1 = null;\n")
        .arg(CoverName);
}

} // namespace

QString coverScript()
{
    return QStringLiteral("(function () {\n"
                          "  if (window.%1 !== undefined) return;\n"
                          "  try {\n"
                          "    var sheet = new CSSStyleSheet();\n"
                          "    sheet.replaceSync(':root { display: none !important; }');\n"
                          "    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);\n"
                          "    window.%1 = sheet;\n"
                          "  } catch (e) { window.%1 = null; }\n"
                          "})();")
        .arg(CoverName);
}

QString storedTextStatements(const QString& expression)
{
    return QStringLiteral("  var texts = window.%1 || (window.%1 = {});\n"
                          "  var stored = { key: (window.%2 = (window.%2 || 0) + 1) };\n"
                          "  texts[stored.key] = String(%3);\n"
                          "  stored.length = texts[stored.key].length;\n")
        .arg(StoredTextsName, StoredTextCountName, expression);
}

QString storedLaterTextStatements(const QString& function)
{
    return QStringLiteral("  var texts = window.%1 || (window.%1 = {});\n"
                          "  var stored = { key: (window.%2 = (window.%2 || 0) + 1), later: true };\n"
                          "  texts[stored.key] = %3;\n")
        .arg(StoredTextsName, StoredTextCountName, function);
}

QString storedTextLengthScript(qint64 key)
{
    return QStringLiteral("(function () {\n"
                          "  var texts = window.%1;\n"
                          "  var text = texts && texts[%2];\n"
                          "  if (typeof text === 'function') text = texts[%2] = String(text());\n"
                          "  return typeof text === 'string' ? text.length : null;\n"
                          "})()")
        .arg(StoredTextsName)
        .arg(key);
}

QString storedTextPieceScript(qint64 key, qint64 from, qint64 length, bool last)
{
    return QStringLiteral(
        "(function () {\n"
        "  var texts = window.%1;\n"
        "  var text = texts && texts[%2];\n"
        "  if (typeof text !== 'string') return null;\n"
        "  var from = %3, to = Math.min(%3 + %4, text.length);\n"
        // A character of two code units goes whole, with the
        // piece it starts in: a half would not survive the trip.
        "  var high = function (i) { var c = text.charCodeAt(i); return c >= 0xd800 && c <= 0xdbff; };\n"
        "  var low = function (i) { var c = text.charCodeAt(i); return c >= 0xdc00 && c <= 0xdfff; };\n"
        "  if (from > 0 && from < text.length && low(from) && high(from - 1)) ++from;\n"
        "  if (to < text.length && high(to - 1) && low(to)) ++to;\n"
        "  var piece = text.substring(from, to);\n"
        "%5"
        "  return piece;\n"
        "})()")
        .arg(StoredTextsName)
        .arg(key)
        .arg(from)
        .arg(length)
        .arg(last ? QStringLiteral("  delete texts[%1];\n").arg(key) : QString());
}

QString revealScript()
{
    return QStringLiteral("(function () {\n") + revealStatements() + QStringLiteral("  return true;\n})()");
}

QString javaScriptString(QStringView text)
{
    // Controls, the quote and the backslash, the two line terminators a
    // string literal may not hold in older engines, and surrogates (a lone
    // one would not survive the trip to the page as UTF-8) go as escapes.
    const auto needsEscape = [](char16_t u) {
        return u < 0x20 || u == u'"' || u == u'\\' || u == 0x2028 || u == 0x2029 || QChar::isSurrogate(u);
    };
    QString literal;
    literal.reserve(text.size() + text.size() / 16 + 2);
    literal += u'"';
    const char16_t* const end = text.utf16() + text.size();
    const char16_t* run = text.utf16();
    // A page's markup is mostly characters that go as they are: they are
    // copied a run at a time.
    for (const char16_t* p = run; p != end; ++p) {
        const char16_t u = *p;
        if (!needsEscape(u))
            continue;
        literal.append(reinterpret_cast<const QChar*>(run), p - run);
        run = p + 1;
        switch (u) {
        case u'"':
            literal += u"\\\"";
            continue;
        case u'\\':
            literal += u"\\\\";
            continue;
        case u'\n':
            literal += u"\\n";
            continue;
        case u'\r':
            literal += u"\\r";
            continue;
        case u'\t':
            literal += u"\\t";
            continue;
        default:
            break;
        }
        static constexpr char16_t Hex[] = u"0123456789abcdef";
        const char16_t escape[]
            = { u'\\', u'u', Hex[(u >> 12) & 0xF], Hex[(u >> 8) & 0xF], Hex[(u >> 4) & 0xF], Hex[u & 0xF] };
        literal.append(reinterpret_cast<const QChar*>(escape), 6);
    }
    literal.append(reinterpret_cast<const QChar*>(run), end - run);
    literal += u'"';
    return literal;
}

namespace {

// The markup of a piece with the end tags of what it leaves open, as a
// string literal.
QString pieceLiteral(const html::MarkupPiece& piece)
{
    QString markup;
    markup.reserve(piece.markup.size() + piece.closing.size());
    markup += piece.markup;
    markup += piece.closing;
    return javaScriptString(markup);
}

// Statements that follow the elements a piece left open down from element
// `depth` of `open`.
QString openAfterStatements(int depth, int leftOpen)
{
    if (leftOpen == 0)
        return QStringLiteral("  open.length = %1;\n").arg(depth + 1);
    return QStringLiteral("  open.length = %1;\n"
                          "  for (var i = 0; i < %2; ++i) open.push(open[open.length - 1].lastElementChild);\n")
        .arg(depth + 1)
        .arg(leftOpen);
}

QString pieceScript(const html::MarkupPiece& piece, quint64 id, bool last)
{
    QString script;
    script.reserve(piece.markup.size() + piece.markup.size() / 16 + 512);
    script += QStringLiteral("(function () {\n"
                             "  var pieces = window.%1;\n"
                             "  if (!pieces || pieces.id !== %2) return false;\n"
                             "  var open = pieces.open;\n"
                             "  var into = open[%3];\n"
                             // The page's own scripts may have taken the element away.
                             "  if (!into || !into.isConnected) { window.%1 = null; return false; }\n"
                             "  into.insertAdjacentHTML('beforeend', ")
                  .arg(PiecesName)
                  .arg(id)
                  .arg(piece.depth);
    script += pieceLiteral(piece);
    script += QStringLiteral(");\n");
    script += openAfterStatements(piece.depth, piece.leftOpen);
    if (last)
        script += QStringLiteral("  window.%1 = null;\n").arg(PiecesName);
    script += QStringLiteral("  return true;\n})()");
    return script;
}

} // namespace

BodyWriteScripts bodyWriteScripts(const PageBody& body, BodyAttributeWrite how, bool readBefore, quint64 id,
    qsizetype firstPiece, qsizetype laterPiece)
{
    const std::vector<html::MarkupPiece> pieces = html::markupPieces(body.markup, firstPiece, laterPiece);
    const html::MarkupPiece& head = pieces.front();
    BodyWriteScripts scripts;
    scripts.id = id;
    QString& script = scripts.first;
    script.reserve(head.markup.size() + head.markup.size() / 16 + 1024);
    script += QStringLiteral("(function () {\n  var body = document.body;\n"
                             "  if (!body) return null;\n");
    if (readBefore) {
        // Taken before anything changes, in the same call: nothing of the
        // page's own can run in between. The markup stays in the page, to be
        // read in pieces (see storedTextStatements).
        // The old body's nodes are kept as they are and written out as markup
        // only when it is read: the first screen does not wait for a
        // page-sized serialisation.
        script += QStringLiteral("  var range = document.createRange();\n"
                                 "  range.selectNodeContents(body);\n"
                                 "  var kept = range.extractContents();\n");
        script += storedLaterTextStatements(QStringLiteral("function () { var holder = document.createElement('body');"
                                                           " holder.appendChild(kept); return holder.innerHTML; }"));
        script += QStringLiteral("  var before = { text: stored, attributes: [] };\n"
                                 "  for (var i = 0; i < body.attributes.length; ++i)\n"
                                 "    before.attributes.push([body.attributes[i].name, body.attributes[i].value]);\n");
    } else {
        script += QStringLiteral("  var before = true;\n");
    }
    script += QStringLiteral("  body.innerHTML = ");
    script += pieceLiteral(head);
    script += QStringLiteral(";\n");
    if (how == BodyAttributeWrite::Replace)
        script += QStringLiteral("  var names = body.getAttributeNames();\n"
                                 "  for (var n = 0; n < names.length; ++n) body.removeAttribute(names[n]);\n");
    for (const BodyAttribute& attribute : body.attributes)
        script += QStringLiteral("  body.setAttribute(%1, %2);\n")
                      .arg(javaScriptString(attribute.name), javaScriptString(attribute.value));
    // Whatever another write left to come would land in this body.
    if (pieces.size() == 1) {
        script += QStringLiteral("  window.%1 = null;\n").arg(PiecesName);
    } else {
        script += QStringLiteral("  var open = [body];\n");
        script += openAfterStatements(0, head.leftOpen);
        script += QStringLiteral("  var pieces = window.%1 = { id: %2, open: open,\n"
                                 // A hidden page paints no frame.
                                 "    painted: document.visibilityState !== 'visible' };\n"
                                 // Once a frame has been painted with it: the
                                 // timer's task runs after that frame's work.
                                 "  requestAnimationFrame(function () {\n"
                                 "    setTimeout(function () { pieces.painted = true; }, 0);\n"
                                 "  });\n")
                      .arg(PiecesName)
                      .arg(id);
    }
    script += revealStatements();
    script += QStringLiteral("  return before;\n})()");
    for (std::size_t i = 1; i < pieces.size(); ++i)
        scripts.rest.append(pieceScript(pieces[i], id, i + 1 == pieces.size()));
    return scripts;
}

QString firstPiecePaintedScript(quint64 id)
{
    return QStringLiteral("(function () {\n"
                          "  var pieces = window.%1;\n"
                          "  if (!pieces || pieces.id !== %2) return null;\n"
                          "  return pieces.painted;\n"
                          "})()")
        .arg(PiecesName)
        .arg(id);
}

QString bodyWriteScript(const PageBody& body, BodyAttributeWrite how, bool readBefore)
{
    // Never cut: the whole markup is the first piece.
    return bodyWriteScripts(body, how, readBefore, 0, std::numeric_limits<qsizetype>::max()).first;
}

QString paintedMarkScript(quint64 number)
{
    return QStringLiteral("(function () {\n"
                          "  requestAnimationFrame(function () {\n"
                          "    setTimeout(function () { window.%1 = %2; }, 0);\n"
                          "  });\n"
                          "  return true;\n"
                          "})()")
        .arg(PaintedWriteName)
        .arg(number);
}

QString paintedWriteScript()
{
    return QStringLiteral("window.%1 || 0").arg(PaintedWriteName);
}

} // namespace nivaro
