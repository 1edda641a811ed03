// Parses the input as a whole document, serialises it in both attribute
// styles, writes part of it as inner markup into some of its elements, walks
// and deletes rows on the way, and serialises again; then checks the look at
// that part's end against a parse.

#include "html/Document.h"
#include "html/MarkupEnd.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace nivaro::html;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    // Bytes as UTF-16 code units, so lone surrogates and NULs arrive too.
    const QString markup(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    ParseResult result = Document::parse(markup, ParseOptions { std::chrono::milliseconds(2000) });
    if (!result.document)
        return 0;
    Document& document = *result.document;
    (void)document.outerHTML(AttributeStyle::Standard);
    (void)document.outerHTML(AttributeStyle::Unquoted);

    ElementList& all = document.all();
    const QString fragment = markup.mid(markup.size() / 2);
    for (int i = 0; i < all.length() && i < 64; ++i) {
        Element* element = all.item(i);
        (void)element->tagName();
        if (i % 3 == 0) {
            (void)element->rows().length();
            (void)element->deleteRow(i % 5 - 1);
            (void)element->deleteCell(i % 4 - 1);
        }
        if (i % 7 == 3)
            (void)element->setInnerHTML(fragment);
        if (i % 11 == 5)
            element->setInnerText(fragment);
    }
    if (Element* body = document.body())
        (void)body->innerHTML();
    (void)document.outerHTML();

    // Where the look at a markup's tokens says it ends outside everything,
    // a parse must read an element written after it as an element.
    if (markupEnd(fragment) == MarkupEnd::Closed) {
        auto shell = Document::parse(u"<body></body>").document;
        if (shell && shell->body()
            && shell->body()->setInnerHTML(fragment + QStringLiteral("<template id=fuzz-end></template>"))) {
            bool found = false;
            ElementList& elements = shell->body()->all();
            for (int i = 0; i < elements.length() && !found; ++i)
                found = elements.item(i)->tagName().compare(u"template", Qt::CaseInsensitive) == 0
                    && elements.item(i)->attribute(u"id") == u"fuzz-end";
            if (!found)
                std::abort();
        }
    }
    return 0;
}
