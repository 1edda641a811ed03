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
        // The marker's own element: a body cut inside a tag's name would
        // give the marker's attribute to that tag.
        if (const html::Element* element = elements.item(i);
            element && element->tagName() == u"TEMPLATE" && element->attribute(u"id") == mark)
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
    // A text that occurs nowhere else in the document marks the body's place.
    const QString mark = QUuid::createUuid().toString(QUuid::Id128);
    // A look at the tokens settles nearly every body; a parse settles the rest.
    const bool keepEnd = html::markupEnd(bodyMarkup) == html::MarkupEnd::Closed
        || endsReadingMarkup(*body, bodyMarkup, mark);
    body->setInnerText(mark);
    const QString whole = document.outerHTML(html::AttributeStyle::Unquoted);
    const qsizetype at = whole.indexOf(mark);
    if (at < 0)
        return std::nullopt;
    DocumentAroundBody around;
    around.before = whole.first(at);
    if (keepEnd)
        around.after = whole.sliced(at + mark.size());
    return around;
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
