#include "html/MarkupSerializer.h"

#include "html/DomElement.h"

namespace nivaro::html {

namespace {

enum class Escape { Text, Attribute };

// Appends `text`, replacing "&", no-break space and either "<" and ">" (text)
// or '"' (attribute values) by character references.
void appendEscaped(QString& out, QStringView text, Escape mode)
{
    const QChar* const begin = text.data();
    const QChar* const end = begin + text.size();
    const QChar* run = begin;
    for (const QChar* p = begin; p != end; ++p) {
        const char16_t c = p->unicode();
        const char* reference = nullptr;
        switch (c) {
        case u'&':
            reference = "&amp;";
            break;
        case 0x00A0:
            reference = "&nbsp;";
            break;
        case u'<':
            reference = mode == Escape::Text ? "&lt;" : nullptr;
            break;
        case u'>':
            reference = mode == Escape::Text ? "&gt;" : nullptr;
            break;
        case u'"':
            reference = mode == Escape::Attribute ? "&quot;" : nullptr;
            break;
        default:
            break;
        }
        if (!reference)
            continue;
        out.append(QStringView(run, p - run));
        out.append(QLatin1StringView(reference));
        run = p + 1;
    }
    out.append(QStringView(run, end - run));
}

// The Windows browser control left a value unquoted when it was not empty and
// held only these characters.
bool unquotable(QStringView value)
{
    if (value.isEmpty())
        return false;
    for (QChar ch : value) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_' || c == u'.' || c == u':' || c == u'#';
        if (!ok)
            return false;
    }
    return true;
}

void appendStartTag(QString& out, const DomElement& element, AttributeStyle style)
{
    out.append(u'<');
    out.append(element.info().localName);
    for (const Attribute& attribute : element.attributes) {
        out.append(u' ');
        out.append(attribute.name);
        out.append(u'=');
        if (style == AttributeStyle::Unquoted && unquotable(attribute.value)) {
            out.append(attribute.value);
        } else {
            out.append(u'"');
            appendEscaped(out, attribute.value, Escape::Attribute);
            out.append(u'"');
        }
    }
    out.append(u'>');
}

void appendEndTag(QString& out, const DomElement& element)
{
    out.append(u"</");
    out.append(element.info().localName);
    out.append(u'>');
}

bool keepsLeadingNewline(const DomElement& element)
{
    const TagInfo& info = element.info();
    if (!info.is(Tag::Pre) && !info.is(Tag::Textarea) && !info.is(Tag::Listing))
        return false;
    const DomNode* first = element.firstChild;
    return first && first->kind() == NodeKind::Text && first->data.startsWith(u'\n');
}

// Appends a node without its children; for an element that may have children
// returns true, and the end tag is up to the caller.
bool appendOpening(QString& out, const DomNode& node, AttributeStyle style)
{
    switch (node.kind()) {
    case NodeKind::Element: {
        const auto& element = static_cast<const DomElement&>(node);
        appendStartTag(out, element, style);
        if (element.info().isVoid)
            return false;
        // The parser drops a newline right after these start tags.
        if (keepsLeadingNewline(element))
            out.append(u'\n');
        return true;
    }
    case NodeKind::Text: {
        const DomElement* parent = asElement(node.parent);
        if (parent && parent->info().isRawText)
            out.append(node.data);
        else
            appendEscaped(out, node.data, Escape::Text);
        return false;
    }
    case NodeKind::Comment:
        out.append(u"<!--");
        out.append(node.data);
        out.append(u"-->");
        return false;
    case NodeKind::Doctype:
        out.append(u"<!DOCTYPE ");
        out.append(node.data);
        out.append(u'>');
        return false;
    case NodeKind::Document:
        return false;
    }
    return false;
}

} // namespace

void serializeChildren(const DomNode& root, AttributeStyle style, QString& out)
{
    // Walks by parent and sibling links, so no depth of nesting costs stack.
    const DomNode* node = root.firstChild;
    while (node) {
        if (appendOpening(out, *node, style)) {
            if (node->firstChild) {
                node = node->firstChild;
                continue;
            }
            appendEndTag(out, static_cast<const DomElement&>(*node));
        }
        while (!node->nextSibling) {
            node = node->parent;
            if (!node || node == &root)
                return;
            appendEndTag(out, static_cast<const DomElement&>(*node));
        }
        node = node->nextSibling;
    }
}

void serializeNode(const DomNode& node, AttributeStyle style, QString& out)
{
    if (!appendOpening(out, node, style))
        return;
    serializeChildren(node, style, out);
    appendEndTag(out, static_cast<const DomElement&>(node));
}

} // namespace nivaro::html
