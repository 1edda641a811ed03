#include "integration/PrintedDocument.h"

#include "html/MarkupEnd.h"

#include <QUuid>

namespace nivaro {

namespace {

// Whether markup written after `bodyMarkup` in a body is read as markup of
// its own: a marker element behind it comes out of the parse as an element.
bool endsReadingMarkup(html::Element& body, const QString& bodyMarkup, const QString& mark)
{
    if (!body.setInnerHTML(bodyMarkup + QStringLiteral("<template id=") + mark + QStringLiteral("></template>")))
        return false;
    html::ElementList& elements = body.all();
    for (int i = elements.length() - 1; i >= 0; --i) {
        // The marker's own element (in SVG content its name stays lower
        // case): a body cut inside a tag's name would give the marker's
        // attribute to that tag.
        if (const html::Element* element = elements.item(i); element
            && element->tagName().compare(u"template", Qt::CaseInsensitive) == 0 && element->attribute(u"id") == mark)
            return true;
    }
    return false;
}

} // namespace

std::optional<DocumentAroundBody> documentAroundBody(html::Document& document, const QString& bodyMarkup)
{
    html::Element* body = document.body();
    if (!body)
        return std::nullopt;
    // A look at the tokens settles nearly every body; a parse settles the
    // rest, with a marker that occurs nowhere else in the document. The look
    // reads markup as a body's content; a frameset, which the document has
    // in a body's place when it has no body, reads it otherwise.
    const bool quickLook = body->tagName() == u"BODY";
    const bool keepEnd = (quickLook && html::markupEnd(bodyMarkup) == html::MarkupEnd::Closed)
        || endsReadingMarkup(*body, bodyMarkup, QUuid::createUuid().toString(QUuid::Id128));
    html::Document::MarkupAround around = document.outerHTMLAround(*body, html::AttributeStyle::Unquoted);
    DocumentAroundBody parts;
    parts.before = std::move(around.before);
    if (keepEnd)
        parts.after = std::move(around.after);
    return parts;
}

std::optional<QString> documentWithBody(html::Document& document, const QString& bodyMarkup)
{
    std::optional<DocumentAroundBody> around = documentAroundBody(document, bodyMarkup);
    if (!around)
        return std::nullopt;
    QString printed = std::move(around->before);
    printed += bodyMarkup;
    printed += around->after;
    return printed;
}

} // namespace nivaro
