#include "integration/PrintedDocument.h"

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
        if (const html::Element* element = elements.item(i); element && element->attribute(u"id") == mark)
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> documentWithBody(html::Document& document, const QString& bodyMarkup)
{
    html::Element* body = document.body();
    if (!body)
        return std::nullopt;
    // A text that occurs nowhere else in the document marks the body's place.
    const QString mark = QUuid::createUuid().toString(QUuid::Id128);
    const bool keepEnd = endsReadingMarkup(*body, bodyMarkup, mark);
    body->setInnerText(mark);
    const QString whole = document.outerHTML(html::AttributeStyle::Unquoted);
    const qsizetype at = whole.indexOf(mark);
    if (at < 0)
        return std::nullopt;
    QString printed = whole.first(at);
    printed += bodyMarkup;
    if (keepEnd)
        printed += QStringView(whole).sliced(at + mark.size());
    return printed;
}

} // namespace nivaro
