// The cutting of a body's markup into pieces written one after the other:
// where it cuts, and where it must not. Whether the pieces give the browser
// the same body is checked in the browser itself (tests/integration_gui).

#include "html/MarkupPieces.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace nivaro::html;

namespace {

const QString Row = QStringLiteral("<tr><td><b>ООО «Лесторг»</b>, г. Вологда</td><td>Доска обрезная 50х150. "
                                   "<a href=\"/ad?id=1\">подробнее</a><br></td></tr>\n");

QString rows(int count, const QString& row = Row)
{
    return row.repeated(count);
}

// A rewritten board page: a caption, then the listing in a wrapped table.
QString listing(int count)
{
    return QStringLiteral("<center><h2><font color=white><b>Доска</b></font></h2></center>"
                          "<table width='85%' border=0 align=center><tbody>")
        + rows(count) + QStringLiteral("</tbody></TABLE><br><p>подвал</p>");
}

// Checks that the pieces are the markup in order, apart from the end tags
// of elements that an earlier piece left open (and closed itself), and that
// the depths add up: each piece goes into an element that is open then.
::testing::AssertionResult piecesCoverTheMarkup(const QString& markup, const std::vector<MarkupPiece>& pieces)
{
    static const QRegularExpression EndTags(QStringLiteral("^(</[A-Za-z0-9]+>)*$"));
    static const QRegularExpression EndTag(QStringLiteral("</[A-Za-z0-9]+>"));
    static const QRegularExpression Closing(QStringLiteral("^(</[a-z0-9]+>)*$"));
    qsizetype at = 0;
    int open = 0; // elements open after the pieces so far
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const MarkupPiece& piece = pieces[i];
        if (piece.markup.isEmpty())
            return ::testing::AssertionFailure() << "piece " << i << " is empty";
        const qsizetype found = QStringView(markup).indexOf(piece.markup, at);
        if (found < 0 || piece.markup.utf16() != reinterpret_cast<const char16_t*>(markup.utf16()) + found)
            return ::testing::AssertionFailure() << "piece " << i << " is not the markup's next part";
        const QString gap = markup.mid(at, found - at);
        if (!EndTags.match(gap).hasMatch())
            return ::testing::AssertionFailure() << "before piece " << i << " stands more than end tags";
        open -= int(gap.count(EndTag));
        if (piece.depth != open || piece.depth < 0)
            return ::testing::AssertionFailure()
                << "piece " << i << " goes into element " << piece.depth << " of " << open << " open";
        if (!Closing.match(piece.closing).hasMatch() || piece.closing.count(EndTag) != piece.leftOpen)
            return ::testing::AssertionFailure() << "piece " << i << " closes other than what it leaves open";
        open += piece.leftOpen;
        at = found + piece.markup.size();
    }
    const QString tail = markup.mid(at);
    if (!EndTags.match(tail).hasMatch() || tail.count(EndTag) != open)
        return ::testing::AssertionFailure() << "the markup's end is not the open elements' end tags";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(MarkupPieces, ABoardListingIsCutBetweenRowsFirstScreenFirst)
{
    const QString markup = listing(3000);
    const std::vector<MarkupPiece> pieces = markupPieces(markup, 16 * 1024, 64 * 1024, 128 * 1024);
    ASSERT_GT(pieces.size(), 3u);
    EXPECT_TRUE(piecesCoverTheMarkup(markup, pieces));
    // The first holds the caption and the table's first rows, about as much
    // as asked for: a row more at most.
    const MarkupPiece& first = pieces.front();
    EXPECT_EQ(first.depth, 0);
    EXPECT_GE(first.markup.size(), 16 * 1024);
    EXPECT_LT(first.markup.size(), 16 * 1024 + Row.size() + 1);
    EXPECT_TRUE(first.markup.startsWith(u"<center>"));
    EXPECT_TRUE(first.markup.endsWith(u"</tr>"));
    EXPECT_EQ(first.leftOpen, 2);
    EXPECT_EQ(first.closing, QStringLiteral("</tbody></table>"));
    // Later pieces go into the table's body, and grow up to the largest.
    EXPECT_EQ(pieces[1].depth, 2);
    EXPECT_TRUE(pieces[1].markup.startsWith(u"\n<tr>"));
    EXPECT_GE(pieces[1].markup.size(), 64 * 1024);
    EXPECT_LT(pieces[1].markup.size(), 2 * 64 * 1024);
    for (std::size_t i = 2; i + 2 < pieces.size(); ++i) {
        EXPECT_GE(pieces[i].markup.size(), 128 * 1024) << i;
        EXPECT_LT(pieces[i].markup.size(), 128 * 1024 + Row.size() + 1) << i;
    }
    // What follows the table goes into the body.
    EXPECT_EQ(pieces.back().depth, 0);
    EXPECT_EQ(pieces.back().markup, u"<br><p>подвал</p>");
}

TEST(MarkupPieces, NestedContainersAndPiecesThatEndWhereAnEarlierOnesElementEnds)
{
    const QString row = QStringLiteral("<div class=ad><b>Продам</b> трубу 57х3,5</div>\n");
    const QString markup = QStringLiteral("<div id=page><ul><li>меню</li></ul><div id=ads>") + rows(400, row)
        + QStringLiteral("</div><table><tbody><tr><td>") + rows(400, row)
        + QStringLiteral("</td></tr></tbody></table></div><hr>");
    const std::vector<MarkupPiece> pieces = markupPieces(markup, 4096, 4096);
    ASSERT_GT(pieces.size(), 4u);
    EXPECT_TRUE(piecesCoverTheMarkup(markup, pieces));
    bool inCell = false;
    for (const MarkupPiece& piece : pieces)
        inCell = inCell || (piece.depth == 5 && piece.markup.startsWith(u"\n<div class=ad>"));
    EXPECT_TRUE(inCell) << "no piece went into the table's cell";
}

TEST(MarkupPieces, MarkupTheParserWouldMendIsWrittenWhole)
{
    // Each is long enough to be cut; what it holds makes the parser move,
    // close or drop elements, which the look does not follow.
    const struct
    {
        const char* what;
        QString markup;
    } cases[] = {
        { "rows without a table body", QStringLiteral("<table>") + rows(300) + QStringLiteral("</table>") },
        { "text in a table's body",
            QStringLiteral("<table><tbody>") + rows(300) + QStringLiteral("x</tbody></table>") },
        { "a cell outside a row",
            QStringLiteral("<table><tbody>") + rows(300) + QStringLiteral("<td>x</td></tbody></table>") },
        { "an unclosed paragraph",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<p>объявление\n")) + QStringLiteral("</div>") },
        { "a block in a paragraph",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<p><span><div>x</div></span></p>"))
                + QStringLiteral("</div>") },
        { "misnested formatting",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<b><i>x</b></i>")) + QStringLiteral("</div>") },
        { "a link in a link",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<a href=1><span><a href=2>x</a></span></a>"))
                + QStringLiteral("</div>") },
        { "list items closing each other",
            QStringLiteral("<ul>") + rows(300, QStringLiteral("<li><span><li>x</li></span></li>"))
                + QStringLiteral("</ul>") },
        { "a form in a form",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<form><div><form></form></div></form>"))
                + QStringLiteral("</div>") },
        { "an element left open", QStringLiteral("<div>") + rows(300, QStringLiteral("<div>x</div>")) },
        { "a stray end tag",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<div>x</div>")) + QStringLiteral("</div></p>") },
        { "a self-closed div",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<div/>x")) + QStringLiteral("</div>") },
        { "SVG",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<div>x</div>"))
                + QStringLiteral("<svg><p>y</p></svg></div>") },
        { "a select",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<div>x</div>"))
                + QStringLiteral("<select><option>y</select></div>") },
        { "a doctype",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<div>x</div>"))
                + QStringLiteral("<!DOCTYPE html></div>") },
        { "a comment ended by --!>",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<div>x</div>"))
                + QStringLiteral("<!-- a --!> b --></div>") },
        { "a heading in a heading",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<h2><h3>x</h3></h2>")) + QStringLiteral("</div>") },
        { "a body tag",
            QStringLiteral("<div>") + rows(300, QStringLiteral("<div>x</div>"))
                + QStringLiteral("<body onload=x></div>") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MarkupPiece> pieces = markupPieces(c.markup, 1024, 1024);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0].markup, c.markup);
        EXPECT_EQ(pieces[0].depth, 0);
        EXPECT_EQ(pieces[0].leftOpen, 0);
        EXPECT_TRUE(pieces[0].closing.isEmpty());
    }
}

TEST(MarkupPieces, PiecesEndAfterWholeBlocksOutsideWhatTheLookSkips)
{
    // Scripts, comments and text areas hold what looks like tags; a piece
    // never ends inside them, nor inside an element that cannot take later
    // pieces (a paragraph, a form, a link, a cell's bold text), only after
    // a block of its own (here the entries' divs and paragraphs).
    const QString row
        = QStringLiteral("<div><script>document.write('</div><div>')</script><!-- </div> --><textarea></div></textarea>"
                         "<p><a href=x>ссылка</a></p><form><input name=q></form><b>x</b></div>\n");
    const QString markup = QStringLiteral("<div id=ads>") + rows(300, row) + QStringLiteral("</div>");
    const std::vector<MarkupPiece> pieces = markupPieces(markup, 2048, 2048);
    ASSERT_GT(pieces.size(), 2u);
    EXPECT_TRUE(piecesCoverTheMarkup(markup, pieces));
    static const QRegularExpression Kept(QStringLiteral(
        "<script>.*?</script>|<!--.*?-->|<textarea>.*?</textarea>|<p>.*?</p>|<form>.*?</form>|<b>.*?</b>"));
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        const qsizetype start = pieces[i].markup.utf16() - reinterpret_cast<const char16_t*>(markup.utf16());
        for (auto match = Kept.globalMatch(markup); match.hasNext();) {
            const QRegularExpressionMatch kept = match.next();
            ASSERT_FALSE(start > kept.capturedStart() && start < kept.capturedEnd())
                << "a piece starts inside " << kept.captured().left(12).toStdString();
        }
        const QStringView before = QStringView(markup).left(start);
        EXPECT_TRUE(before.endsWith(u"</div>") || before.endsWith(u"</p>") || before.endsWith(u"</form>"));
    }
}

TEST(MarkupPieces, MarkupNoLongerThanTheFirstPieceIsOnePiece)
{
    const QString markup = listing(20);
    const std::vector<MarkupPiece> pieces = markupPieces(markup, markup.size(), 1024);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].markup, markup);
    EXPECT_EQ(markupPieces(QString(), 16, 16).size(), 1u);
}
