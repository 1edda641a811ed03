#pragma once

// The page document model: the program's own mutable tree built from a page's
// markup, with the operations the page-rewriting rules use, as a browser DOM
// offers them (live element lists, inner markup read and written, table rows
// and cells deleted by index, colour attributes).
//
// Ownership: a Document owns every node it ever made. Pointers to elements stay
// valid for the Document's lifetime, also after the element has been removed
// from the tree (a deleted row, the former content of an element whose inner
// markup was replaced); a removed element is simply no longer in any list.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <chrono>
#include <memory>
#include <optional>

namespace nivaro::html {

class Document;
class Element;
class ElementList;

// How attribute values are written when markup is serialised.
enum class AttributeStyle {
    // As the HTML standard's fragment serialisation: always in double quotes.
    Standard,
    // As the Windows browser control wrote them, which the rewriting rules'
    // markers assume: without quotes when the value is not empty and holds only
    // ASCII letters, digits, "-", "_", ".", ":" or "#" (`<a name=write>`),
    // otherwise in double quotes (`width="100%"`).
    Unquoted,
};

struct ParseOptions
{
    // Parsing gives up (ParseResult::timedOut) once this much time has passed;
    // zero means no limit. The caller's wait ends a few milliseconds past the
    // limit: the markup reaches the parser in pieces, with the clock read
    // after each. The same limit holds for each later setInnerHTML on the
    // document.
    std::chrono::milliseconds timeLimit { 0 };
};

struct ParseResult
{
    std::unique_ptr<Document> document; // null when parsing failed or timed out
    bool timedOut = false;
};

// A live list of elements: a root and a filter, kept in step with the tree.
// Index access by increasing index over the whole list costs O(n) in all, also
// when a few elements are removed on the way.
class ElementList
{
public:
    virtual ~ElementList() = default;
    virtual int length() const = 0;
    // The element at 0-based `index`, or nullptr when out of range.
    virtual Element* item(int index) const = 0;
};

class Element
{
public:
    virtual ~Element() = default;

    // Upper case for HTML elements ("TABLE", "TD"), as the rules compare them.
    virtual QString tagName() const = 0;

    virtual std::optional<QString> attribute(QStringView name) const = 0;
    virtual void setAttribute(QStringView name, const QString& value) = 0;

    // Fragment serialisation of the children; empty for a void element.
    virtual QString innerHTML(AttributeStyle style = AttributeStyle::Unquoted) const = 0;
    // The same markup appended to `out`: a big table's rows go straight into
    // the string that wraps them, with no second copy of the page's size.
    virtual void appendInnerHTML(QString& out, AttributeStyle style = AttributeStyle::Unquoted) const = 0;
    // Told from the tree without serialising it: whether innerHTML is empty,
    // and false when it certainly does not hold `letters` (five or more ASCII
    // letters, compared without case), true when it may.
    virtual bool innerHTMLIsEmpty() const = 0;
    virtual bool innerHTMLMayHold(QStringView letters) const = 0;
    // Replaces the children by `markup` parsed as a fragment in this element's
    // context (a "<td>x" written into a row gives a cell). Returns false, and
    // changes nothing, when the element cannot take markup (a void element),
    // or when parsing the markup takes longer than the time limit the
    // document was parsed with.
    [[nodiscard]] virtual bool setInnerHTML(QStringView markup) = 0;
    // Replaces the children by one text node; line breaks become <br>.
    virtual void setInnerText(QStringView text) = 0;
    // Makes an HTML element named `tagName`, without attributes or children,
    // and puts it before the first child (the DOM's
    // insertAdjacentElement("afterbegin", …)); no markup is parsed. Null, and
    // nothing changed, when this element cannot hold children (a void one).
    virtual Element* prependElement(QStringView tagName) = 0;
    // The data of every text node inside, in document order (the DOM's textContent).
    virtual QString textContent() const = 0;
    // The same with a blank for every tag and comment, as the inner markup
    // reads with a blank before each "<" and its tags then dropped: a cell or
    // a line break stands between the words on either side of it. Null where
    // the two could differ: raw text inside (a "<" in a script is written as
    // it is) and SVG or MathML content.
    virtual std::optional<QString> spacedText() const = 0;

    // Every descendant element in document order, live.
    virtual ElementList& all() = 0;

    // Tables: the rows as the HTML standard orders them (thead's rows, then
    // those of tbody and of the table itself in tree order, then tfoot's; rows
    // of nested tables excluded). Empty list for any other element.
    virtual ElementList& rows() = 0;
    // Removes the row at `index` (-1: the last row). Returns false, and
    // changes nothing, when the element is not a table or the index is out of range.
    // As in browsers, -1 on a table without rows is no error: nothing to remove.
    [[nodiscard]] virtual bool deleteRow(int index) = 0;

    // Table rows: the cells (TD, TH children). Empty list for any other element.
    virtual ElementList& cells() = 0;
    // Removes the cell at `index` (-1: the last cell). Returns false, and
    // changes nothing, when the element is not a row or the index is out of range.
    // -1 on a row without cells is no error: nothing to remove.
    [[nodiscard]] virtual bool deleteCell(int index) = 0;
};

class Document
{
public:
    virtual ~Document() = default;

    // Parses a whole document as a browser with scripting on does (HTML5 tree
    // construction: implied html, head and body, table foster-parenting,
    // noscript's content as text, and so on).
    static ParseResult parse(QStringView markup, const ParseOptions& options = {});
    // The same for a page whose text is already valid UTF-8 (see
    // QUtf8StringView::isValidUtf8), with no detour through UTF-16; the bytes
    // are released once the parser has read them.
    static ParseResult parseUtf8(QByteArray utf8, const ParseOptions& options = {});

    // The document's location address (set by whoever loaded the page).
    virtual QString address() const = 0;
    virtual void setAddress(const QString& address) = 0;

    // Every element of the document in document order, live.
    virtual ElementList& all() = 0;
    virtual Element* body() = 0;

    // The document's foreground colour is the body's text colour.
    virtual QString fgColor() const = 0;
    virtual void setFgColor(const QString& colour) = 0;

    // The whole document serialised (doctype, html element and all).
    virtual QString outerHTML(AttributeStyle style = AttributeStyle::Unquoted) const = 0;
    // The same in two parts around the children of `element` (one of this
    // document's), which are left out: up to and including its start tag,
    // and from its end tag on.
    struct MarkupAround
    {
        QString before;
        QString after;
    };
    virtual MarkupAround outerHTMLAround(
        const Element& element, AttributeStyle style = AttributeStyle::Unquoted) const = 0;
};

} // namespace nivaro::html
