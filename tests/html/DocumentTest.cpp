#include "html/Document.h"

#include "html/DomDocument.h"
#include "html/LiveElementList.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace nivaro::html;

namespace {

std::unique_ptr<Document> parsed(QStringView markup)
{
    ParseResult result = Document::parse(markup);
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(result.document);
    return std::move(result.document);
}

QString tags(ElementList& list)
{
    QStringList names;
    for (int i = 0; i < list.length(); ++i)
        names << list.item(i)->tagName();
    return names.join(u' ');
}

Element* byId(Document& document, QStringView id)
{
    ElementList& all = document.all();
    for (int i = 0; i < all.length(); ++i)
        if (all.item(i)->attribute(u"id") == id)
            return all.item(i);
    return nullptr;
}

QString ids(ElementList& list)
{
    QStringList names;
    for (int i = 0; i < list.length(); ++i)
        names << list.item(i)->attribute(u"id").value_or(QStringLiteral("?"));
    return names.join(u' ');
}

} // namespace

TEST(Document, BuildsTheTreeABrowserBuilds)
{
    auto document
        = parsed(u"<title>t</title><p>one<table><tr><td>x</table><DIV class=a>b</div><svg><foreignObject/></svg>");
    // Implied html, head, body and tbody; the table closes the paragraph.
    EXPECT_EQ(tags(document->all()), u"HTML HEAD TITLE BODY P TABLE TBODY TR TD DIV svg foreignObject");
    ASSERT_TRUE(document->body());
    EXPECT_EQ(document->body()->tagName(), u"BODY");
    EXPECT_EQ(tags(document->body()->all()), u"P TABLE TBODY TR TD DIV svg foreignObject");
    EXPECT_EQ(document->all().item(100), nullptr);
    EXPECT_EQ(document->all().item(-1), nullptr);
}

TEST(Document, FosterParentsMisplacedTableContent)
{
    auto document = parsed(u"<table><b>x</b><tr><td>1</td></tr></table>");
    EXPECT_EQ(document->body()->innerHTML(), u"<b>x</b><table><tbody><tr><td>1</td></tr></tbody></table>");
}

TEST(Document, AddressAndColours)
{
    auto document = parsed(u"<body text=red bgcolor=#e1f2fd>x");
    document->setAddress(QStringLiteral("http://board.example/cgi-bin/gb"));
    EXPECT_EQ(document->address(), u"http://board.example/cgi-bin/gb");
    EXPECT_EQ(document->fgColor(), u"red");
    document->setFgColor(QStringLiteral("#000000"));
    Element* body = document->body();
    EXPECT_EQ(body->attribute(u"text"), u"#000000");
    EXPECT_EQ(body->attribute(u"BGCOLOR"), u"#e1f2fd");
    EXPECT_EQ(body->attribute(u"vlink"), std::nullopt);
    body->setAttribute(u"vLink", QStringLiteral("#003333"));
    body->setAttribute(u"background", QString());
    EXPECT_EQ(body->attribute(u"vlink"), u"#003333");
    // The colours survive a replacement of the body's content.
    ASSERT_TRUE(body->setInnerHTML(u"new"));
    EXPECT_EQ(body->attribute(u"text"), u"#000000");
    EXPECT_EQ(document->outerHTML(),
        u"<html><head></head><body text=#000000 bgcolor=#e1f2fd vlink=#003333 background=\"\">new</body></html>");
}

struct RowsCase
{
    const char* name;
    const char16_t* markup;
    const char16_t* rows; // ids of the outer table's rows, in order
};

class TableRows : public testing::TestWithParam<RowsCase>
{
};

TEST_P(TableRows, InTheStandardsOrder)
{
    auto document = parsed(GetParam().markup);
    Element* table = byId(*document, u"t");
    ASSERT_TRUE(table);
    EXPECT_EQ(ids(table->rows()), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableRows,
    testing::Values(RowsCase { "ImpliedTbody", u"<table id=t><tr id=a><tr id=b></table>", u"a b" },
        RowsCase { "HeadFirstFootLast",
            u"<table id=t><tfoot><tr id=f></tfoot><tbody><tr id=b1></tbody><thead><tr id=h></thead>"
            u"<tbody><tr id=b2></tbody></table>",
            u"h b1 b2 f" },
        RowsCase { "NestedTableRowsExcluded",
            u"<table id=t><tr id=a><td><table><tr id=inner></table></td><tr id=b></table>", u"a b" },
        RowsCase { "OnlyFirstTheadCountsFirst",
            u"<table id=t><thead><tr id=h1></thead><thead><tr id=h2></thead><tr id=b></table>", u"h1 h2 b" },
        RowsCase { "Empty", u"<table id=t></table>", u"" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableRows, RowsOfADomBuiltTable)
{
    // Rows directly in the table (possible through the DOM, not the parser)
    // stand between thead's and tfoot's rows in tree order.
    auto document = parsed(u"<table id=t><tfoot><tr id=f></tfoot><tbody><tr id=b></tbody></table>");
    Element* table = byId(*document, u"t");
    auto& dom = static_cast<DomDocument&>(*document);
    auto* tableNode = dynamic_cast<DomElement*>(table);
    ASSERT_TRUE(tableNode);
    DomElement* row = dom.createElement(dom.tagInfo(Namespace::Html, u"tr"));
    row->setAttribute(u"id", QStringLiteral("direct"));
    DomNode* holder = dom.createNode(NodeKind::Document);
    holder->appendChild(row);
    // Put it first: the footer still comes last.
    DomNode* first = tableNode->firstChild;
    first->detach();
    dom.replaceChildren(tableNode, holder);
    tableNode->appendChild(first);
    EXPECT_EQ(ids(table->rows()), u"direct f");
}

struct DeleteCase
{
    const char* name;
    int index;
    bool ok;
    const char16_t* left; // ids left
};

class DeleteRow : public testing::TestWithParam<DeleteCase>
{
};

TEST_P(DeleteRow, ByTheStandardsIndexRules)
{
    auto document
        = parsed(u"<table id=t><thead><tr id=h></thead><tbody><tr id=a><tr id=b></tbody><tfoot><tr id=f></table>");
    Element* table = byId(*document, u"t");
    EXPECT_EQ(table->deleteRow(GetParam().index), GetParam().ok);
    EXPECT_EQ(ids(table->rows()), GetParam().left);
    // Removed rows leave the document's list too.
    EXPECT_EQ(document->all().length(), 11 - (GetParam().ok ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteRow,
    testing::Values(DeleteCase { "First", 0, true, u"a b f" }, DeleteCase { "Middle", 2, true, u"h a f" },
        DeleteCase { "MinusOneIsLastInRowsOrder", -1, true, u"h a b" }, DeleteCase { "Last", 3, true, u"h a b" },
        DeleteCase { "PastTheEnd", 4, false, u"h a b f" }, DeleteCase { "BelowMinusOne", -2, false, u"h a b f" }),
    [](const auto& info) { return std::string(info.param.name); });

class DeleteCell : public testing::TestWithParam<DeleteCase>
{
};

TEST_P(DeleteCell, ByTheStandardsIndexRules)
{
    auto document = parsed(u"<table><tr id=r><td id=a><th id=b><td id=c></table>");
    Element* row = byId(*document, u"r");
    EXPECT_EQ(row->deleteCell(GetParam().index), GetParam().ok);
    EXPECT_EQ(ids(row->cells()), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteCell,
    testing::Values(DeleteCase { "First", 0, true, u"b c" }, DeleteCase { "HeaderCellCounts", 1, true, u"a c" },
        DeleteCase { "MinusOneIsLast", -1, true, u"a b" }, DeleteCase { "PastTheEnd", 3, false, u"a b c" },
        DeleteCase { "BelowMinusOne", -2, false, u"a b c" }),
    [](const auto& info) { return std::string(info.param.name); });

// Rows read one at a time, with removals between the reads, come in the
// standard's order (the footer last although it stands first) and never show
// a removed row.
TEST(DeleteRow, RowsReadPartWayStayInStepWithRemovals)
{
    auto document = parsed(u"<table id=t><tfoot><tr id=f></tfoot><thead><tr id=h></thead>"
                           u"<tbody><tr id=a><tr id=b></tbody><tbody><tr id=c></tbody></table>");
    Element* table = byId(*document, u"t");
    ElementList& rows = table->rows();
    auto idAt = [&](int index) {
        Element* row = rows.item(index);
        return row ? row->attribute(u"id").value_or(QString()) : QStringLiteral("none");
    };
    EXPECT_EQ(idAt(0), u"h");
    ASSERT_TRUE(table->deleteRow(0));
    EXPECT_EQ(idAt(0), u"a");
    ASSERT_TRUE(table->deleteRow(1)); // b, found without reading past it
    EXPECT_EQ(idAt(1), u"c");
    EXPECT_EQ(idAt(2), u"f");
    EXPECT_EQ(idAt(3), u"none");
    ASSERT_TRUE(table->deleteRow(-1));
    EXPECT_FALSE(table->deleteRow(2));
    EXPECT_EQ(ids(rows), u"a c");
    ASSERT_TRUE(table->deleteRow(1));
    ASSERT_TRUE(table->deleteRow(0));
    EXPECT_EQ(rows.length(), 0);
    EXPECT_EQ(tags(document->all()), u"HTML HEAD BODY TABLE TFOOT THEAD TBODY TBODY");
}

TEST(DeleteRowAndCell, EmptyTablesAndOtherElements)
{
    auto document = parsed(u"<table id=t></table><div id=d></div><table><tr id=r></tr></table>");
    Element* table = byId(*document, u"t");
    EXPECT_FALSE(table->deleteRow(0));
    // -1 on no rows does nothing and is no error.
    EXPECT_TRUE(table->deleteRow(-1));
    EXPECT_FALSE(byId(*document, u"r")->deleteCell(0));
    EXPECT_TRUE(byId(*document, u"r")->deleteCell(-1));
    Element* div = byId(*document, u"d");
    // Neither index is one for an element that is no table: -1 too.
    EXPECT_FALSE(div->deleteRow(0));
    EXPECT_FALSE(div->deleteRow(-1));
    EXPECT_FALSE(div->deleteCell(-1));
    EXPECT_EQ(div->rows().length(), 0);
    EXPECT_EQ(div->cells().item(0), nullptr);
}

TEST(LiveLists, RemovedElementsLeaveEveryListAtOnce)
{
    auto document = parsed(u"<div id=outer><table id=t><tr id=a><td><b id=ab></b></td></tr><tr id=b></tr></table>"
                           u"<p id=after></p></div>");
    ElementList& all = document->all();
    Element* outer = byId(*document, u"outer");
    ElementList& outerAll = outer->all();
    Element* table = byId(*document, u"t");
    ElementList& rows = table->rows();
    ElementList& tableAll = table->all();
    EXPECT_EQ(tags(outerAll), u"TABLE TBODY TR TD B TR P");
    EXPECT_EQ(rows.length(), 2);
    Element* rowA = rows.item(0);
    ElementList& rowAAll = rowA->all();
    EXPECT_EQ(tags(rowAAll), u"TD B");

    ASSERT_TRUE(table->deleteRow(0));
    EXPECT_EQ(tags(outerAll), u"TABLE TBODY TR P");
    EXPECT_EQ(tags(tableAll), u"TBODY TR");
    EXPECT_EQ(ids(rows), u"b");
    EXPECT_EQ(byId(*document, u"ab"), nullptr);
    EXPECT_EQ(tags(all), u"HTML HEAD BODY DIV TABLE TBODY TR P");
    // The removed row is still a usable element, with its own content intact.
    EXPECT_EQ(rowA->tagName(), u"TR");
    EXPECT_EQ(tags(rowAAll), u"TD B");
    EXPECT_EQ(rowA->innerHTML(), u"<td><b id=ab></b></td>");

    // Replacing content: the old content leaves, the new one enters in place.
    ASSERT_TRUE(outer->setInnerHTML(u"<i>1</i><u>2</u>"));
    EXPECT_EQ(tags(all), u"HTML HEAD BODY DIV I U");
    EXPECT_EQ(tags(outerAll), u"I U");
    EXPECT_EQ(tags(tableAll), u"TBODY TR");
    outer->setInnerText(u"a\nb");
    EXPECT_EQ(tags(all), u"HTML HEAD BODY DIV BR");
}

TEST(LiveLists, AWalkGoesOnWithTheElementsThatFollow)
{
    auto document = parsed(u"<table><tr><td>1</td></tr><tr><td>2</td></tr></table><p></p><table><tr><td>3</table>"
                           u"<hr>");
    ElementList& all = document->all();
    QStringList seen;
    for (int i = 0; i < all.length(); ++i) {
        Element* element = all.item(i);
        seen << element->tagName();
        if (element->tagName() == u"TABLE") {
            ASSERT_TRUE(element->deleteRow(0));
        }
    }
    EXPECT_EQ(seen.join(u' '), u"HTML HEAD BODY TABLE TBODY TR TD P TABLE TBODY HR");
}

TEST(LiveLists, CachesUntilTheTreeChanges)
{
    auto document = parsed(u"<div id=d><table id=t><tr><td>1</td></tr><tr><td>2</td></tr></table></div><p>x</p>");
    auto& all = static_cast<LiveElementList&>(document->all());
    for (int i = 0; i < all.length(); ++i)
        all.item(i)->setAttribute(u"bgcolor", QStringLiteral("white")); // attributes do not invalidate
    EXPECT_EQ(all.rebuildCount(), 1);
    // Removals are followed in place, with no rebuild.
    ASSERT_TRUE(byId(*document, u"t")->deleteRow(0));
    EXPECT_EQ(all.length(), 9);
    ASSERT_TRUE(byId(*document, u"d")->setInnerHTML(u"<b></b>"));
    EXPECT_EQ(tags(all), u"HTML HEAD BODY DIV B P");
    EXPECT_EQ(all.rebuildCount(), 1);
}

// Every element's own list of descendants, whether copied out of the
// document's list or walked, holds what the tree holds: before and after
// changes, for a subtree at the end of the document, and for one far from
// where the document's list was last read.
TEST(LiveLists, SubtreeListsHoldWhatTheTreeHolds)
{
    QString markup = QStringLiteral(
        "<div id=first><p>a<b>b</b></p><table id=t><tr><td><i>c</i></td></tr><tr><td>d</td></tr></table></div>");
    for (int i = 0; i < 5000; ++i)
        markup += QStringLiteral("<p><b>x</b><i>y</i></p>");
    markup += QStringLiteral("<div id=last><span><em>z</em></span><u></u></div>");
    auto document = parsed(markup);
    auto byTree = [](Element* element) {
        auto* root = static_cast<DomElement*>(element);
        QStringList names;
        for (DomNode* node = root->firstChild; node; node = node->nextInTree(root))
            if (DomElement* child = asElement(node))
                names << child->tagName();
        return names.join(u' ');
    };
    auto checkEvery = [&](const char* when) {
        ElementList& all = document->all();
        for (int i = 0; i < all.length(); i += 97) {
            Element* element = all.item(i);
            EXPECT_EQ(tags(element->all()), byTree(element)) << when << ": element " << i;
        }
        // Read after the walk above has moved on to the end of the document.
        for (QStringView id : { u"first", u"last" }) {
            ElementList& all2 = document->all();
            (void)all2.item(all2.length() - 1);
            Element* element = byId(*document, id);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(tags(element->all()), byTree(element)) << when << ": " << id.toString().toStdString();
        }
    };
    checkEvery("as parsed");
    EXPECT_EQ(tags(byId(*document, u"last")->all()), u"SPAN EM U");
    EXPECT_EQ(tags(byId(*document, u"first")->all()), u"P B TABLE TBODY TR TD I TR TD");

    // After changes that the document's list followed.
    ASSERT_TRUE(byId(*document, u"t")->deleteRow(0));
    checkEvery("after a removal");
    EXPECT_EQ(tags(byId(*document, u"first")->all()), u"P B TABLE TBODY TR TD");
    ASSERT_TRUE(byId(*document, u"first")->setInnerHTML(u"<ol><li>1</li></ol>"));
    checkEvery("after a replacement");
    EXPECT_EQ(tags(byId(*document, u"first")->all()), u"OL LI");
}

struct SerializeCase
{
    const char* name;
    const char16_t* body; // markup parsed as a whole document
    const char16_t* standard;
    const char16_t* unquoted;
};

class Serialize : public testing::TestWithParam<SerializeCase>
{
};

TEST_P(Serialize, BodyInnerHtml)
{
    auto document = parsed(GetParam().body);
    EXPECT_EQ(document->body()->innerHTML(AttributeStyle::Standard), GetParam().standard);
    EXPECT_EQ(document->body()->innerHTML(), GetParam().unquoted);
}

INSTANTIATE_TEST_SUITE_P(Cases, Serialize,
    testing::Values(SerializeCase { "TextEscaping", u"a&amp;b &lt;c&gt; &quot;d&quot;&nbsp;e",
                        u"a&amp;b &lt;c&gt; \"d\"&nbsp;e", u"a&amp;b &lt;c&gt; \"d\"&nbsp;e" },
        SerializeCase { "AttributeEscaping", u"<a title='&lt;&amp;&quot;&nbsp;&gt;'>x</a>",
            u"<a title=\"<&amp;&quot;&nbsp;>\">x</a>", u"<a title=\"<&amp;&quot;&nbsp;>\">x</a>" },
        SerializeCase { "UnquotedWhereTheBrowserControlWas",
            u"<a name=\"write\" href='a.b-c_d:e#f'></a><table bgcolor=\"#e1f2fd\" width=\"100%\" title=''></table>",
            u"<a name=\"write\" href=\"a.b-c_d:e#f\"></a><table bgcolor=\"#e1f2fd\" width=\"100%\" title=\"\"></table>",
            u"<a name=write href=a.b-c_d:e#f></a><table bgcolor=#e1f2fd width=\"100%\" title=\"\"></table>" },
        SerializeCase { "NonAsciiValuesAreQuoted", u"<p title=\u0436></p>", u"<p title=\"\u0436\"></p>",
            u"<p title=\"\u0436\"></p>" },
        SerializeCase { "VoidElements", u"<br><hr size=1><img src=x.gif><input><wbr>x</br>",
            u"<br><hr size=\"1\"><img src=\"x.gif\"><input><wbr>x<br>",
            u"<br><hr size=1><img src=x.gif><input><wbr>x<br>" },
        SerializeCase { "RawTextElements", u"x<script>if (a < b && c) {}</script><style>a>b{}</style><xmp><&></xmp>",
            u"x<script>if (a < b && c) {}</script><style>a>b{}</style><xmp><&></xmp>",
            u"x<script>if (a < b && c) {}</script><style>a>b{}</style><xmp><&></xmp>" },
        SerializeCase { "EscapableRawTextIsEscaped", u"<textarea><b>&amp;</textarea>",
            u"<textarea>&lt;b&gt;&amp;</textarea>", u"<textarea>&lt;b&gt;&amp;</textarea>" },
        SerializeCase { "LeadingNewlineOfPre", u"<pre>\n\nx</pre><listing>\n\ny</listing><pre>z</pre>",
            u"<pre>\n\nx</pre><listing>\n\ny</listing><pre>z</pre>",
            u"<pre>\n\nx</pre><listing>\n\ny</listing><pre>z</pre>" },
        SerializeCase { "Comments", u"x<!-- a -- b -->", u"x<!-- a -- b -->", u"x<!-- a -- b -->" },
        SerializeCase { "SvgNamesKeepTheirCase", u"<svg viewBox='0 0 1 1'><foreignObject></foreignObject></svg>",
            u"<svg viewBox=\"0 0 1 1\"><foreignObject></foreignObject></svg>",
            u"<svg viewBox=\"0 0 1 1\"><foreignObject></foreignObject></svg>" }),
    [](const auto& info) { return std::string(info.param.name); });

// The escaping looks at several characters at a time: a character that takes
// a reference must be found wherever it stands in a long run of letters
// (first, last, at a block's edge, two in one block), and one that takes
// none must be left alone there.
TEST(Serialize, ReferencesAnywhereInLongRuns)
{
    struct Case
    {
        const char16_t* written; // markup for the character, as the serialisation writes it
        bool inAttribute;
    };
    const Case cases[] = {
        { u"&amp;", false },
        { u"&lt;", false },
        { u"&gt;", false },
        { u"&nbsp;", false },
        { u"\"", false },
        { u"&amp;", true },
        { u"&quot;", true },
        { u"&nbsp;", true },
        { u"<", true },
        { u">", true },
    };
    constexpr int Length = 41;
    for (const Case& c : cases) {
        for (int at = 0; at < Length; ++at) {
            QString run(Length, QChar(u'\u0436'));
            const int other = Length - 1 - at;
            QString markup;
            for (int i = 0; i < Length; ++i)
                markup += i == at || i == other ? QString::fromUtf16(c.written) : QString(run[i]);
            const QString body
                = c.inAttribute ? QStringLiteral("<p title=\"") + markup + QStringLiteral("\"></p>") : markup;
            auto document = parsed(body);
            EXPECT_EQ(document->body()->innerHTML(AttributeStyle::Standard), body)
                << QString::fromUtf16(c.written).toStdString() << " at " << at << " and " << other;
        }
    }
}

// What the tree tells of the body's markup without serialising it: whether it
// is empty, and whether it may hold a word. "May hold" must never be false for
// markup that holds the word (the caller then skips its own search), and is
// false for markup that does not, unless nodes make it unsure.
TEST(Serialize, WhatTheTreeTellsOfTheMarkup)
{
    struct Case
    {
        const char* name;
        const char16_t* body;
        bool mayHold; // "displayed"
    };
    const Case cases[] = {
        { "Empty", u"", false },
        { "Unrelated", u"<p title=x>Page shown</p><!-- fine -->", false },
        { "SplitByATag", u"dis<b>played</b>", false },
        { "SplitByAReference", u"displaye&amp;d displ&nbsp;ayed", false },
        { "SplitBySpace", u"display ed", false },
        { "InText", u"<p>was Displayed here</p>", true },
        { "InTextAtABlocksEnd", u"<p>xxxxxxxxxxxxxxxxxxxxxxxdisplayeD</p>", true },
        { "InRawText", u"x<script>var s = 'DISPLAYED';</script>", true },
        { "InEscapedRawText", u"<textarea>&lt;displayed&gt;</textarea>", true },
        { "InAComment", u"x<!--displayed-->", true },
        { "InAnAttributeValue", u"<a title='cannot be displayed'>x</a>", true },
        { "InAnUnquotedValue", u"<a name=displayed>x</a>", true },
        { "AsAnAttributeName", u"<a displayed>x</a>", true },
        { "AsATagName", u"<displayed-list></displayed-list>", true },
        { "WithALongS", u"<p>di\u017Fplayed</p>", true },
    };
    for (const Case& c : cases) {
        auto document = parsed(c.body);
        Element& body = *document->body();
        const QString markup = body.innerHTML();
        EXPECT_EQ(body.innerHTMLIsEmpty(), markup.isEmpty()) << c.name;
        EXPECT_EQ(body.innerHTMLMayHold(u"displayed"), c.mayHold) << c.name << ": " << markup.toStdString();
        EXPECT_TRUE(!markup.contains(u"displayed", Qt::CaseInsensitive) || body.innerHTMLMayHold(u"displayed"))
            << c.name;
    }
}

// Texts side by side, as a script's changes leave them, are written with
// nothing between them: the word may be split across them, and an empty text
// writes nothing.
TEST(Serialize, WhatTheTreeTellsOfTextsSideBySide)
{
    auto document = parsed(u"");
    auto& dom = static_cast<DomDocument&>(*document);
    DomElement& body = *dom.bodyElement();
    EXPECT_TRUE(body.innerHTMLIsEmpty());
    body.appendChild(dom.createNode(NodeKind::Text));
    EXPECT_TRUE(body.innerHTMLIsEmpty());
    EXPECT_FALSE(body.innerHTMLMayHold(u"displayed"));
    body.appendChild(dom.createNode(NodeKind::Text, QStringLiteral("Dis")));
    body.appendChild(dom.createNode(NodeKind::Text, QStringLiteral("played")));
    EXPECT_FALSE(body.innerHTMLIsEmpty());
    ASSERT_TRUE(body.innerHTML().contains(u"displayed", Qt::CaseInsensitive));
    EXPECT_TRUE(body.innerHTMLMayHold(u"displayed"));
}

// Serialising into a string that has room uses the room: many small tables
// appended one by one to a string reserved for them never reallocate it.
TEST(Serialize, AppendsUseTheRoomAString)
{
    auto document = parsed(u"<table id=t><tr><td>ячейка</td></tr></table>");
    Element* table = byId(*document, u"t");
    const qsizetype one = table->innerHTML().size();
    QString markup;
    markup.reserve(1000 * one);
    const qsizetype capacity = markup.capacity();
    const QChar* storage = markup.constData();
    for (int i = 0; i < 1000; ++i)
        table->appendInnerHTML(markup);
    EXPECT_EQ(markup.size(), 1000 * one);
    EXPECT_EQ(markup.capacity(), capacity);
    EXPECT_EQ(markup.constData(), storage);
    EXPECT_EQ(markup.first(one), table->innerHTML());
    // Past the room the string grows geometrically, not by each append.
    table->appendInnerHTML(markup);
    EXPECT_GE(markup.capacity(), 2 * capacity);
}

// A page cut inside a tag loses that tag and is ended as any other page:
// it has its head and body however early it was cut, in pieces too.
// A paragraph ends before a table unless the doctype puts the document in
// quirks mode, as legacy doctypes do; board pages carry exactly these.
TEST(Document, ALegacyDoctypeKeepsATableInItsParagraph)
{
    const struct
    {
        const char* doctype;
        bool nested;
    } cases[] = {
        { "", true },
        { "<!DOCTYPE html>", false },
        { "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", true },
        { "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
          "\"http://www.w3.org/TR/html4/loose.dtd\">",
            false },
        { "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">", true },
        { "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">", true },
        { "<!doctype html public \"-//w3c//dtd html 3.2 final//en\">", true },
        { "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">", true },
        { "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
            false },
        { "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">", false },
        { "  \n<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">", true },
        { "<!DOCTYPE svg>", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doctype);
        auto document = parsed(QString::fromUtf8(c.doctype) + QStringLiteral("<p>a<table><tr><td>b</table>"));
        EXPECT_EQ(document->body()->innerHTML(AttributeStyle::Standard).toStdString(),
            c.nested ? "<p>a<table><tbody><tr><td>b</td></tr></tbody></table></p>"
                     : "<p>a</p><table><tbody><tr><td>b</td></tr></tbody></table>");
    }
}

// The document keeps its doctype's ids as the page wrote them.
TEST(Document, TheDoctypeKeepsItsIds)
{
    const struct
    {
        const char* doctype;
        const char* written;
    } cases[] = {
        { "<!DOCTYPE html>", "<!DOCTYPE html>" },
        { "<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">" },
        { "<!DOCTYPE html PUBLIC '-//W3C//DTD HTML 3.2 Final//EN'>",
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">" },
        { "<!DOCTYPE html SYSTEM \"about:legacy-compat\">", "<!DOCTYPE html SYSTEM \"about:legacy-compat\">" },
        { "<!DOCTYPE html PUBLIC 'a \"b\"'>", "<!DOCTYPE html PUBLIC 'a \"b\"'>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doctype);
        auto document = parsed(QString::fromUtf8(c.doctype) + QStringLiteral("<p>x"));
        EXPECT_EQ(document->outerHTML(AttributeStyle::Standard).toStdString(),
            std::string(c.written) + "<html><head></head><body><p>x</p></body></html>");
    }
}

TEST(Document, APageCutInsideATagIsEndedAsAnyOther)
{
    const struct
    {
        QString markup;
        QString document;
    } cases[] = {
        { QStringLiteral("<title>x</title></head"),
            QStringLiteral("<html><head><title>x</title></head><body></body></html>") },
        { QStringLiteral("<p>a</p></b test"), QStringLiteral("<html><head></head><body><p>a</p></body></html>") },
        { QStringLiteral("<script></script "),
            QStringLiteral("<html><head><script></script></head><body></body></html>") },
        { QStringLiteral("<a title=\"x<y\" href=z"), QStringLiteral("<html><head></head><body></body></html>") },
        { QStringLiteral("<p>") + QString(70000, u'x') + QStringLiteral("<b class=q"),
            QStringLiteral("<html><head></head><body><p>") + QString(70000, u'x')
                + QStringLiteral("</p></body></html>") },
    };
    for (const auto& c : cases) {
        const ParseResult parsed = Document::parse(c.markup);
        ASSERT_TRUE(parsed.document) << c.markup.left(40).toStdString();
        EXPECT_EQ(parsed.document->outerHTML(), c.document) << c.markup.left(40).toStdString();
    }
}

TEST(Serialize, WholeDocumentWithDoctype)
{
    auto document = parsed(u"<!DOCTYPE html><!--c--><p>x");
    EXPECT_EQ(document->outerHTML(), u"<!DOCTYPE html><!--c--><html><head></head><body><p>x</p></body></html>");
}

struct InnerHtmlCase
{
    const char* name;
    const char16_t* document;
    const char16_t* written; // into the element with id "x"
    const char16_t* read; // the element's innerHTML afterwards
};

class SetInnerHtml : public testing::TestWithParam<InnerHtmlCase>
{
};

TEST_P(SetInnerHtml, ParsesInTheElementsContext)
{
    auto document = parsed(GetParam().document);
    Element* element = byId(*document, u"x");
    ASSERT_TRUE(element);
    ASSERT_TRUE(element->setInnerHTML(GetParam().written));
    EXPECT_EQ(element->innerHTML(AttributeStyle::Standard), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetInnerHtml,
    testing::Values(InnerHtmlCase { "CellIntoARow", u"<table><tr id=x><td>old</table>", u"<td>x", u"<td>x</td>" },
        InnerHtmlCase { "RowIntoATable", u"<table id=x></table>", u"<tr><td>1", u"<tbody><tr><td>1</td></tr></tbody>" },
        InnerHtmlCase { "RowIntoATbody", u"<table><tbody id=x></table>", u"<tr><td>1", u"<tr><td>1</td></tr>" },
        InnerHtmlCase { "CellIntoADivIsDropped", u"<div id=x></div>", u"<td>x", u"x" },
        InnerHtmlCase { "NbspWithoutSemicolon", u"<div id=x></div>", u"a&nbspb", u"a&nbsp;b" },
        InnerHtmlCase { "TitleContextIsText", u"<title id=x></title>", u"<b>", u"&lt;b&gt;" },
        // Written into a raw text element, the markup is its text as it stands:
        // references stay as written, and no end tag ends it.
        InnerHtmlCase { "RawTextContextKeepsReferences", u"<xmp id=x></xmp>", u"a&amp;b</p>c", u"a&amp;b</p>c" },
        InnerHtmlCase { "RawTextContextHasNoEndTag", u"<style id=x></style>", u"x</style><b>y", u"x</style><b>y" },
        InnerHtmlCase { "NoscriptContext", u"<noscript id=x></noscript>", u"&lt;/noscript&gt;</p><b>",
            u"&lt;/noscript&gt;</p><b>" },
        InnerHtmlCase { "UnclosedTags", u"<div id=x></div>", u"<b><i>x", u"<b><i>x</i></b>" },
        InnerHtmlCase { "Empty", u"<div id=x>y</div>", u"", u"" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetInnerHtml, VoidElementsTakeNoMarkup)
{
    auto document = parsed(u"<br id=x>");
    Element* br = byId(*document, u"x");
    EXPECT_FALSE(br->setInnerHTML(u"x"));
    EXPECT_EQ(document->body()->innerHTML(), u"<br id=x>");
}

// An element put first into another, with no markup parsed: every list that
// holds its place holds it, the serialised page has it first, and a void
// element takes none.
TEST(PrependElement, GoesFirstAndEveryListSeesIt)
{
    auto document = parsed(u"<table id=t><tr><td id=c>a<b>b</b></td></tr></table><br id=x>");
    ElementList& all = document->all();
    ElementList& tableAll = byId(*document, u"t")->all();
    EXPECT_EQ(tags(all), u"HTML HEAD BODY TABLE TBODY TR TD B BR");
    Element* cell = byId(*document, u"c");
    Element* mark = cell->prependElement(u"SPAN");
    ASSERT_NE(mark, nullptr);
    mark->setAttribute(u"class", QStringLiteral("m"));
    EXPECT_EQ(mark->tagName(), u"SPAN");
    EXPECT_EQ(tags(all), u"HTML HEAD BODY TABLE TBODY TR TD SPAN B BR");
    EXPECT_EQ(tags(tableAll), u"TBODY TR TD SPAN B");
    EXPECT_EQ(tags(cell->all()), u"SPAN B");
    EXPECT_EQ(cell->innerHTML(AttributeStyle::Standard), u"<span class=\"m\"></span>a<b>b</b>");
    // Into an empty element, as its only child.
    Element* inner = mark->prependElement(u"i");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(cell->innerHTML(), u"<span class=m><i></i></span>a<b>b</b>");
    EXPECT_EQ(byId(*document, u"x")->prependElement(u"span"), nullptr);
    EXPECT_EQ(tags(all), u"HTML HEAD BODY TABLE TBODY TR TD SPAN I B BR");
}

TEST(SetInnerText, TextNodesAndLineBreaks)
{
    auto document = parsed(u"<div id=x><b>old</b></div>");
    Element* div = byId(*document, u"x");
    div->setInnerText(u"a<b>&\r\nc\rd\n");
    EXPECT_EQ(div->innerHTML(), u"a&lt;b&gt;&amp;<br>c<br>d<br>");
    div->setInnerText(u"");
    EXPECT_EQ(div->innerHTML(), u"");
}

TEST(TextContent, EveryTextNodeInsideInOrder)
{
    auto document = parsed(u"<div id=x>a<b>b&nbsp;<i>c</i></b><!-- no --><br>&amp;d<table><tr><td>e</table></div>");
    Element* div = byId(*document, u"x");
    EXPECT_EQ(div->textContent(), QStringLiteral("ab\u00a0c&de"));
    EXPECT_EQ(byId(*parsed(u"<p id=x><img src=a.gif><br></p>"), u"x")->textContent(), QString());
    // What a step writes is read back at once.
    div->setInnerText(u"x\ny");
    EXPECT_EQ(div->textContent(), u"xy");
}

// A blank for every tag and comment, as the markup reads with a blank before
// each "<"; none where raw text or foreign content could make them differ.
TEST(SpacedText, ABlankForEveryTagOrNoneWhereTheMarkupReadsOtherwise)
{
    auto document = parsed(u"<div id=x>Вологда<b>Брус</b><br>50х150<!-- c --><img src=a>end</div>"
                           u"<p id=s>a<script>if (a<b) {}</script></p><p id=m>x<svg><text>y</text></svg></p>");
    EXPECT_EQ(byId(*document, u"x")->spacedText(), QStringLiteral("Вологда Брус  50х150  end"));
    EXPECT_EQ(byId(*document, u"s")->spacedText(), std::nullopt);
    EXPECT_EQ(byId(*document, u"m")->spacedText(), std::nullopt);
}

TEST(TextContent, OutlivesTheDocument)
{
    // A parsed text node's characters live in the document's storage; the
    // text handed out must be a copy of its own.
    QString text;
    {
        auto document = parsed(u"<div id=x>Пиломатериалы</div>");
        text = byId(*document, u"x")->textContent();
        document.reset();
        // Whatever takes the freed storage next must not show through.
        auto other = parsed(u"<div id=x>ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ</div>");
    }
    EXPECT_EQ(text, QStringLiteral("Пиломатериалы"));
}

TEST(Attributes, ValuesOutliveTheDocument)
{
    // Parsed attribute values live in the document's storage too.
    std::optional<QString> value;
    {
        auto document = parsed(u"<a id=x href=\"/доска?id=1\">a</a>");
        value = byId(*document, u"x")->attribute(u"href");
        document.reset();
        auto other = parsed(u"<a id=x href=\"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ\">a</a>");
    }
    EXPECT_EQ(value, QStringLiteral("/доска?id=1"));
}

// Attributes keep their order and values as the list grows: past the parsed
// ones, and past the room the list had.
TEST(Attributes, GrowInOrderPastTheParsedOnes)
{
    QString tag = QStringLiteral("<p id=p");
    QString expected = QStringLiteral("<p id=p");
    for (int i = 0; i < 40; ++i) {
        tag += QStringLiteral(" a%1=%1").arg(i);
        expected += QStringLiteral(" a%1=%1").arg(i);
    }
    // A repeated name later in the tag is dropped: the first one wins.
    tag += QStringLiteral(" a3=x id=y>t</p>");
    auto document = parsed(tag);
    Element* p = byId(*document, u"p");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->attribute(u"a3"), u"3");
    for (int i = 0; i < 20; ++i) {
        p->setAttribute(QStringLiteral("b%1").arg(i), QStringLiteral("v%1").arg(i));
        expected += QStringLiteral(" b%1=v%1").arg(i);
    }
    p->setAttribute(u"a0", QStringLiteral("changed"));
    expected.replace(QStringLiteral(" a0=0 "), QStringLiteral(" a0=changed "));
    expected += QStringLiteral(">t</p>");
    EXPECT_EQ(document->body()->innerHTML(), expected);
    EXPECT_EQ(p->attribute(u"b19"), u"v19");
    EXPECT_EQ(p->attribute(u"A39"), u"39");
}

// Nested past what any page holds, elements become siblings rather than
// children, as in browsers: every element is kept, the page after them is
// built as ever, and the parse takes time in step with the markup.
TEST(BadInput, NestingIsBoundedAndEveryElementKept)
{
    const struct
    {
        const char* tag;
        int count;
    } rows[] = { { "div", 100000 }, { "span", 100000 }, { "div", 600 }, { "li", 3000 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        const QString open = QStringLiteral("<%1>").arg(QLatin1String(row.tag));
        const QString close = QStringLiteral("</%1>").arg(QLatin1String(row.tag));
        const QString markup = open.repeated(row.count) + QStringLiteral("x") + close.repeated(row.count)
            + QStringLiteral("<table><tr><td id=ad>объявление</td></tr></table>");
        ParseResult result = Document::parse(markup, ParseOptions { std::chrono::seconds(20) });
        ASSERT_TRUE(result.document);
        Document& document = *result.document;
        EXPECT_EQ(document.all().length(), row.count + 3 + 4) << "html, head, body; table, tbody, tr, td";
        // Read back: no element deeper than the bound, and the table after
        // the nesting stands in the body itself, as written.
        const QString inner = document.body()->innerHTML();
        int depth = 0;
        int deepest = 0;
        int tableDepth = -1;
        for (qsizetype at = inner.indexOf(u'<'); at >= 0; at = inner.indexOf(u'<', at + 1)) {
            const QStringView tag = QStringView(inner).sliced(at);
            if (tag.startsWith(open)) {
                deepest = std::max(deepest, ++depth);
            } else if (tag.startsWith(close)) {
                --depth;
            } else if (tag.startsWith(u"<table") && tableDepth < 0) {
                tableDepth = depth;
            }
        }
        EXPECT_LE(deepest, 512);
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(tableDepth, 0);
        EXPECT_EQ(inner.count(open), row.count);
        ASSERT_TRUE(byId(document, u"ad"));
        EXPECT_EQ(byId(document, u"ad")->innerHTML(), u"объявление");
    }
}

TEST(BadInput, DeepNestingIsNoStackProblem)
{
    // Spans, as nested divs take the parser quadratic time (see the benchmark).
    QString markup;
    for (int i = 0; i < 100000; ++i)
        markup += u"<span>";
    markup += u"x";
    auto document = parsed(markup);
    EXPECT_EQ(document->all().length(), 100000 + 3);
    const QString inner = document->body()->innerHTML();
    EXPECT_EQ(inner.size(), 100000 * 13 + 1);
    ASSERT_TRUE(document->body()->setInnerHTML(markup));
    EXPECT_EQ(document->body()->all().length(), 100000);
}

TEST(BadInput, NulsSurrogatesAndUnclosedTags)
{
    QString markup = QStringLiteral("<p a=\"");
    markup += QChar(0xD800); // a lone surrogate
    markup += u"\"><b";
    markup += QChar(0);
    markup += u">x";
    markup += QChar(0);
    markup += u"y<table><tr><td";
    auto document = parsed(markup);
    ASSERT_TRUE(document->body());
    // A NUL in text is dropped, in a tag name it becomes U+FFFD; the surrogate
    // arrives as U+FFFD.
    EXPECT_EQ(document->body()->innerHTML(AttributeStyle::Standard),
        QStringLiteral("<p a=\"\uFFFD\"><b\uFFFD>xy<table><tbody><tr></tr></tbody></table></b\uFFFD></p>"));
}

TEST(BadInput, AHugeAttribute)
{
    QString markup = QStringLiteral("<p title=\"");
    markup += QString(50 * 1024 * 1024, u'a');
    markup += u"\">x";
    auto document = parsed(markup);
    Element* p = document->body()->all().item(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->attribute(u"title").value_or(QString()).size(), 50 * 1024 * 1024);
    EXPECT_EQ(document->body()->innerHTML().size(), 50 * 1024 * 1024 + 15);
}

TEST(BadInput, HostileMarkupMeetsTheTimeLimit)
{
    // A hundred thousand elements take the parser far longer than a millisecond.
    QString markup;
    for (int i = 0; i < 100000; ++i)
        markup += u"<div>";
    ParseResult result = Document::parse(markup, ParseOptions { std::chrono::milliseconds(1) });
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.document);

    // The document's limit holds for inner markup written later, which then
    // changes nothing.
    ParseResult small = Document::parse(u"<p id=x>old</p>", ParseOptions { std::chrono::milliseconds(20) });
    ASSERT_TRUE(small.document);
    Element* p = byId(*small.document, u"x");
    EXPECT_FALSE(p->setInnerHTML(markup));
    EXPECT_EQ(p->innerHTML(), u"old");
    EXPECT_EQ(small.document->all().length(), 4);
}

namespace {

// The tree below `parent`, one node a line, two spaces of indent a level:
// elements by tag name with their attributes in order, text in quotes,
// comments as in markup. Characters outside printable ASCII and Cyrillic are
// written as \uXXXX, so that a test shows which character the tree holds.
void describeChildren(const DomNode& parent, int depth, QString& out)
{
    auto quoted = [](const QString& text) {
        QString shown;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if ((u >= 0x20 && u < 0x7F) || (u >= 0x0400 && u < 0x0500))
                shown += c;
            else
                shown += QStringLiteral("\\u") + QString::number(int(u), 16).rightJustified(4, u'0').toUpper();
        }
        return shown;
    };
    for (const DomNode* node = parent.firstChild; node; node = node->nextSibling) {
        out += QString(2 * depth, u' ');
        switch (node->kind()) {
        case NodeKind::Element: {
            const auto* element = static_cast<const DomElement*>(node);
            out += element->tagName();
            for (const Attribute& attribute : element->attributes)
                out += QStringLiteral(" %1=\"%2\"").arg(attribute.name, quoted(attribute.value));
            out += u'\n';
            describeChildren(*node, depth + 1, out);
            break;
        }
        case NodeKind::Text:
            out += QStringLiteral("\"%1\"\n").arg(quoted(node->characters()));
            break;
        case NodeKind::Comment:
            out += QStringLiteral("<!--%1-->\n").arg(quoted(node->characters()));
            break;
        case NodeKind::Doctype:
            out += QStringLiteral("<!DOCTYPE %1>\n").arg(node->characters());
            break;
        case NodeKind::Document:
            break;
        }
    }
}

QString bodyTree(Document& document)
{
    QString out;
    describeChildren(*static_cast<DomElement*>(document.body()), 0, out);
    return out;
}

struct TreeCase
{
    const char* name;
    const char16_t* markup; // a whole document
    const char16_t* body; // the body's children, as describeChildren writes them
};

class ParserTree : public testing::TestWithParam<TreeCase>
{
};

// Trees of markup that real board pages hold, as the HTML standard's tree
// construction builds them (and so as the browser showing the page holds them).
TEST_P(ParserTree, IsTheStandardsTree)
{
    auto document = parsed(GetParam().markup);
    ASSERT_TRUE(document->body());
    EXPECT_EQ(bodyTree(*document).toStdString(), QString::fromUtf16(GetParam().body).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ParserTree,
    testing::Values(
        // A guest book's form ends with its totals after the table of fields.
        TreeCase { "TextBeforeFormEnd", u"<form><table><tr><td>Имя</td></tr></table>Итого: 3</form>x",
            u"FORM\n  TABLE\n    TBODY\n      TR\n        TD\n          \"Имя\"\n  \"Итого: 3\"\n\"x\"\n" },
        TreeCase {
            "WhitespaceInAForm", u"<form> <input name=n> </form>", u"FORM\n  \" \"\n  INPUT name=\"n\"\n  \" \"\n" },
        TreeCase { "WhitespaceInAFormInATable", u"<table><form> <tr><td>x</td></tr> </form></table>",
            u"TABLE\n  FORM\n  \" \"\n  TBODY\n    TR\n      TD\n        \"x\"\n    \" \"\n" },
        // The first of repeated attributes wins; the next attribute keeps its own name.
        TreeCase { "RepeatedValuelessAttribute", u"<table><tr><td nowrap nowrap bgcolor=#E1F2FD>x</table>",
            u"TABLE\n  TBODY\n    TR\n      TD nowrap=\"\" bgcolor=\"#E1F2FD\"\n        \"x\"\n" },
        TreeCase { "RepeatedAttributeBeforeAnother", u"<a class=x class target=_blank href=/>y</a>",
            u"A class=\"x\" target=\"_blank\" href=\"/\"\n  \"y\"\n" },
        TreeCase {
            "UnknownEndTagWithAnUnclosedUnknownChild", u"<foo><bar>t</foo>u", u"FOO\n  BAR\n    \"t\"\n\"u\"\n" },
        TreeCase { "LeadingByteOrderMarkInTextAttributeAndComment",
            u"<p title=\"\uFEFFv\">\uFEFFtext<!--\uFEFFc--></p>",
            u"P title=\"\\uFEFFv\"\n  \"\\uFEFFtext\"\n  <!--\\uFEFFc-->\n" },
        // C1 controls stay themselves; as references they are read as windows-1252.
        TreeCase { "C1Controls", u"a\u0080b\u0098c&#x80;&#x98;", u"\"a\\u0080b\\u0098c\\u20AC\\u02DC\"\n" },
        TreeCase { "MenuitemIsAnOrdinaryElement", u"<menuitem label=x>a<b>c</b></menuitem>d",
            u"MENUITEM label=\"x\"\n  \"a\"\n  B\n    \"c\"\n\"d\"\n" },
        TreeCase { "AMenuitemGoesInsideAnother", u"<menuitem>a<menuitem>b<hr></menuitem>c</menuitem>d",
            u"MENUITEM\n  \"a\"\n  MENUITEM\n    \"b\"\n    HR\n  \"c\"\n\"d\"\n" },
        // A search ends a paragraph and ends what it holds, as aside does.
        TreeCase { "SearchIsAKnownElement", u"<p>a<search>b<p>c</search>d<li><search><li>e</search>",
            u"P\n  \"a\"\nSEARCH\n  \"b\"\n  P\n    \"c\"\n\"d\"\nLI\n  SEARCH\n    LI\n      \"e\"\n" },
        TreeCase { "ARuleInASelectEndsTheOption", u"<select><optgroup><option>a<hr id=r>b</select>",
            u"SELECT\n  OPTGROUP\n    OPTION\n      \"a\"\n  HR id=\"r\"\n  \"b\"\n" },
        // An end tag p or br leaves SVG and MathML, but not an integration point.
        TreeCase { "EndTagsPAndBrLeaveForeignContent",
            u"<svg><g></p>a</svg><math></br>b</math><math><mi></p>c</mi></math><svg><desc></br>d</desc></svg>",
            u"svg\n  g\nP\n\"a\"\nmath\nBR\n\"b\"\nmath\n  mi\n    P\n    \"c\"\nsvg\n  desc\n    BR\n    \"d\"\n" },
        TreeCase { "IsindexIsAnOrdinaryElement", u"<isindex prompt=x>a</isindex>b",
            u"ISINDEX prompt=\"x\"\n  \"a\"\n\"b\"\n" },
        // Markup cut inside a tag loses that tag, and only that.
        TreeCase { "EndInsideATag", u"<b>x</b><i a=\"1", u"B\n  \"x\"\n" },
        TreeCase { "EndInsideATagName", u"<b>x</b><tab", u"B\n  \"x\"\n" },
        TreeCase { "EndAfterLessThan", u"x<", u"\"x<\"\n" }),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundTripCase
{
    const char* name;
    const char16_t* body; // the body's markup
    const char16_t* serialised; // the body's innerHTML
    int bold; // B elements the document holds, before and after the round trip
};

class RoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

// A body serialised and set again through the model is the same body: what
// the parse reads is what the serialiser wrote.
TEST_P(RoundTrip, ABodyThroughTheModelChangesNothing)
{
    auto document = parsed(QStringLiteral("<body>") + QString::fromUtf16(GetParam().body));
    auto countBold = [&] {
        int count = 0;
        ElementList& all = document->all();
        for (int i = 0; i < all.length(); ++i)
            count += all.item(i)->tagName() == u"B";
        return count;
    };
    Element* body = document->body();
    const QString first = body->innerHTML(AttributeStyle::Standard);
    EXPECT_EQ(first.toStdString(), QString::fromUtf16(GetParam().serialised).toStdString());
    EXPECT_EQ(countBold(), GetParam().bold);
    const QString tree = bodyTree(*document);
    ASSERT_TRUE(body->setInnerHTML(first));
    EXPECT_EQ(body->innerHTML(AttributeStyle::Standard).toStdString(), first.toStdString());
    EXPECT_EQ(bodyTree(*document).toStdString(), tree.toStdString());
    EXPECT_EQ(countBold(), GetParam().bold);
    // And once more, through the quoting style the rules see.
    ASSERT_TRUE(body->setInnerHTML(body->innerHTML()));
    EXPECT_EQ(bodyTree(*document).toStdString(), tree.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip,
    testing::Values(
        // The browser runs scripts: noscript's content is text, written as it is.
        RoundTripCase { "NoscriptWithEscapedMarkup", u"<noscript>&lt;b&gt;x</noscript><pre>\n\nx</pre>",
            u"<noscript>&lt;b&gt;x</noscript><pre>\n\nx</pre>", 0 },
        RoundTripCase { "NoscriptWithMarkup", u"<noscript><b>x</b><p>y</noscript><b>z</b>",
            u"<noscript><b>x</b><p>y</noscript><b>z</b>", 1 },
        RoundTripCase { "VoidElements", u"<br><hr size=1><img src=x.gif><input value=\"a b\"><wbr>x</br>",
            u"<br><hr size=\"1\"><img src=\"x.gif\"><input value=\"a b\"><wbr>x<br>", 0 },
        RoundTripCase { "PreDropsOneLeadingLineFeed", u"<pre>\nx</pre><pre>\n\ny</pre><pre>z\n</pre>",
            u"<pre>x</pre><pre>\n\ny</pre><pre>z\n</pre>", 0 },
        RoundTripCase { "TextareaAndListingLeadingLineFeeds", u"<textarea>\n\n<b>a</textarea><listing>\n\nb</listing>",
            u"<textarea>\n\n&lt;b&gt;a</textarea><listing>\n\nb</listing>", 0 },
        RoundTripCase { "RawText",
            u"<script>if (a < b && c) s = \"</p><b>\";</script><style>a > b {}</style><xmp><b>&amp;</xmp>"
            u"<iframe><b>f</b></iframe><noembed><b>e</b></noembed><noframes><b>n</b></noframes>",
            u"<script>if (a < b && c) s = \"</p><b>\";</script><style>a > b {}</style><xmp><b>&amp;</xmp>"
            u"<iframe><b>f</b></iframe><noembed><b>e</b></noembed><noframes><b>n</b></noframes>",
            0 },
        // An end tag in raw text other than the element's own leaves its
        // character references as they are: what was text stays text.
        RoundTripCase { "RawTextBesideAnotherEndTag",
            u"<style>a&amp;b</p></style><noscript>&lt;/noscript&gt;&lt;b&gt;x</p></noscript><xmp>&lt;</b>&gt;</xmp>"
            u"<iframe>&amp;</i></iframe><noembed>&lt;b&gt;</p></noembed><noframes>&quot;</a></noframes>",
            u"<style>a&amp;b</p></style><noscript>&lt;/noscript&gt;&lt;b&gt;x</p></noscript><xmp>&lt;</b>&gt;</xmp>"
            u"<iframe>&amp;</i></iframe><noembed>&lt;b&gt;</p></noembed><noframes>&quot;</a></noframes>",
            0 },
        RoundTripCase { "TagManagersNoscript",
            u"<noscript><iframe src=\"https://t.example/ns.html?id=G&amp;l=1\" "
            u"height=\"0\"></iframe></noscript><b>z</b>",
            u"<noscript><iframe src=\"https://t.example/ns.html?id=G&amp;l=1\" "
            u"height=\"0\"></iframe></noscript><b>z</b>",
            1 }),
    [](const auto& info) { return std::string(info.param.name); });

// Children that a call gave a void element are no markup of it.
TEST(RoundTrip, AVoidElementsInnerHtmlIsEmpty)
{
    auto document = parsed(u"<p id=p><br id=x>y</p>");
    Element* br = byId(*document, u"x");
    br->setInnerText(u"text\nmore");
    EXPECT_EQ(br->innerHTML(), u"");
    QString appended = QStringLiteral("kept");
    br->appendInnerHTML(appended);
    EXPECT_EQ(appended, u"kept");
    EXPECT_EQ(byId(*document, u"p")->innerHTML(), u"<br id=x>y");
    EXPECT_EQ(document->body()->innerHTML(), u"<p id=p><br id=x>y</p>");
}

// Texts, attribute values and comments come out of the parse as the very
// characters the page holds, at every length of their UTF-8 form and at the
// edges of each length; a lone surrogate in the page's text is U+FFFD.
TEST(ParseCharacters, TextsAttributesAndCommentsKeepEveryCharacter)
{
    const struct
    {
        const char* what;
        QString characters;
        QString expected;
    } cases[] = {
        { "ASCII", QStringLiteral("a~\x7F"), QStringLiteral("a~\x7F") },
        { "two bytes", QStringLiteral(u"\u0080\u00A9Лес\u07FF"), QStringLiteral(u"\u0080\u00A9Лес\u07FF") },
        { "three bytes", QStringLiteral(u"\u0800\u20AC\uD7FF\uE000\uFFFD\uFFFF"),
            QStringLiteral(u"\u0800\u20AC\uD7FF\uE000\uFFFD\uFFFF") },
        { "four bytes", QStringLiteral(u"\U00010000\U0001F332\U0010FFFF"),
            QStringLiteral(u"\U00010000\U0001F332\U0010FFFF") },
        { "a byte order mark first", QStringLiteral(u"\uFEFFx\uFEFF"), QStringLiteral(u"\uFEFFx\uFEFF") },
        { "a lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral(u"\uFFFDx") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString page = QStringLiteral("<p id=p title=\"") + c.characters + QStringLiteral("\">") + c.characters
            + QStringLiteral("<!--") + c.characters + QStringLiteral("--></p>");
        auto document = parsed(page);
        Element* p = byId(*document, u"p");
        ASSERT_TRUE(p);
        EXPECT_EQ(p->textContent(), c.expected);
        EXPECT_EQ(p->attribute(u"title"), c.expected);
        EXPECT_EQ(p->innerHTML(), c.expected + QStringLiteral("<!--") + c.expected + QStringLiteral("-->"));
    }
}

// The document's markup in two parts around an element's children: put
// together with the children's markup between them, the whole document.
TEST(Serialise, TheDocumentAroundAnElementsChildren)
{
    auto document = parsed(u"<!DOCTYPE html><title>t</title><body id=b text=#000000><div id=d><p>x</p></div>"
                           u"<table><tr><td id=c><b>y</b></td></tr></table><p id=e></p><!--end-->");
    for (const char16_t* id : { u"b", u"d", u"c", u"e" }) {
        SCOPED_TRACE(QString::fromUtf16(id).toStdString());
        Element* element = id == std::u16string_view(u"b") ? document->body() : byId(*document, id);
        ASSERT_TRUE(element);
        const Document::MarkupAround around = document->outerHTMLAround(*element);
        EXPECT_TRUE(around.after.startsWith(QStringLiteral("</") + element->tagName().toLower() + u'>'));
        EXPECT_EQ(around.before + element->innerHTML() + around.after, document->outerHTML());
    }
    const Document::MarkupAround body = document->outerHTMLAround(*document->body());
    EXPECT_EQ(body.before, u"<!DOCTYPE html><html><head><title>t</title></head><body id=b text=#000000>");
    EXPECT_EQ(body.after, u"</body></html>");
}

// A page read as UTF-8 bytes builds the very tree its decoded text builds,
// and the time limit holds for it alike.
TEST(ParseUtf8, BuildsTheTreeOfTheDecodedTextUnderTheSameLimit)
{
    const QString pages[] = {
        QStringLiteral("<html><head><title>Доска</title></head><body><p id=p class=x class=y>Лес \U0001F332</p>"
                       "<form>текст</form></body></html>"),
        QString(QChar(0xFEFF)) + QStringLiteral("<p title=\"\uFEFFa\">\uFEFFb<!--\uFEFFc--></p>"),
        QStringLiteral("<table><tr><td>a</td></tr></table><p>ends inside <b class"),
        QString(),
    };
    for (const QString& page : pages) {
        ParseResult fromText = Document::parse(page);
        ParseResult fromBytes = Document::parseUtf8(page.toUtf8());
        ASSERT_TRUE(fromText.document && fromBytes.document) << page.toStdString();
        EXPECT_EQ(fromBytes.document->outerHTML(), fromText.document->outerHTML()) << page.toStdString();
        EXPECT_EQ(fromBytes.document->all().length(), fromText.document->all().length());
    }
    QByteArray nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<div>";
    ParseResult hostile = Document::parseUtf8(nested, ParseOptions { std::chrono::milliseconds(1) });
    EXPECT_TRUE(hostile.timedOut);
    EXPECT_FALSE(hostile.document);
}

} // namespace

struct FragmentCase
{
    const char* name;
    const char16_t* document; // with the context element, id "x"
    const char16_t* written; // into it
    const char16_t* children; // its children afterwards, as describeChildren writes them
};

class ForeignFragment : public testing::TestWithParam<FragmentCase>
{
};

// Markup written into an SVG or MathML element, or holding SVG and MathML,
// is built as the standard builds a fragment: an HTML tag leaves the foreign
// elements (SVG and MathML names are written in lower case, HTML's in upper).
TEST_P(ForeignFragment, IsTheStandardsTree)
{
    auto document = parsed(GetParam().document);
    Element* element = byId(*document, u"x");
    ASSERT_TRUE(element);
    ASSERT_TRUE(element->setInnerHTML(GetParam().written));
    QString children;
    describeChildren(*static_cast<DomElement*>(element), 0, children);
    EXPECT_EQ(children.toStdString(), QString::fromUtf16(GetParam().children).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignFragment,
    testing::Values(
        FragmentCase { "AnHtmlTagInAnSvgContext", u"<svg><path id=x></path></svg>", u"<nobr>X", u"NOBR\n  \"X\"\n" },
        // A font is HTML's only with one of the attributes of HTML's font.
        FragmentCase { "AFontWithColourIsHtmls", u"<svg><path id=x></path></svg>", u"<font></font><font color></font>X",
            u"font\nFONT color=\"\"\n\"X\"\n" },
        FragmentCase {
            "AnHtmlTagInsideSvgInAnHtmlContext", u"<div id=x></div>", u"<svg><g><p>X", u"svg\n  g\nP\n  \"X\"\n" },
        FragmentCase { "TheContextsOwnEndTagIsIgnored", u"<svg><path id=x></path></svg>", u"</path>X", u"\"X\"\n" },
        FragmentCase { "AnHtmlTagInAnAnnotation", u"<math><annotation-xml id=x></annotation-xml></math>",
            u"<div></div><figure></figure>", u"DIV\nfigure\n" },
        // An annotation that holds HTML is an integration point: every tag in it is HTML's.
        FragmentCase { "AnAnnotationHoldingHtml",
            u"<math><annotation-xml encoding=Text/HTML id=x></annotation-xml></math>", u"<figure>X</figure>",
            u"FIGURE\n  \"X\"\n" },
        // In a MathML text element only mglyph and malignmark stay MathML.
        FragmentCase { "AMathTextContext", u"<math><ms id=x></ms></math>", u"<b></b><mglyph/><ms/>X",
            u"B\nmglyph\nMS\n  \"X\"\n" }),
    [](const auto& info) { return std::string(info.param.name); });
