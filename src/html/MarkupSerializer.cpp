#include "html/MarkupSerializer.h"

#include "html/CharacterScan.h"
#include "html/DomElement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace nivaro::html {

namespace {

// Writes straight into the string's storage, growing it geometrically.
// QString::append checks for sharing and free space out of line on every
// call, and a big page's markup is millions of short pieces: that check was
// most of the serialisation time.
class Writer
{
public:
    explicit Writer(QString& out)
        : m_out(out)
        , m_size(out.size())
        , m_capacity(m_size)
    { }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Gives the string back its true length; the spare capacity stays, as
    // QString's own growth would have left it.
    ~Writer()
    {
        if (m_data)
            m_out.resize(m_size);
    }

    void append(QStringView text)
    {
        const qsizetype n = text.size();
        if (n == 0)
            return;
        if (m_capacity - m_size < n)
            grow(n);
        std::memcpy(m_data + m_size, text.utf16(), std::size_t(n) * sizeof(char16_t));
        m_size += n;
    }
    void append(char16_t c)
    {
        if (m_capacity == m_size)
            grow(1);
        m_data[m_size++] = c;
    }
    // ASCII only.
    template <std::size_t N> void appendAscii(const char (&text)[N])
    {
        constexpr qsizetype n = qsizetype(N - 1);
        if (m_capacity - m_size < n)
            grow(n);
        for (qsizetype i = 0; i < n; ++i)
            m_data[m_size + i] = char16_t(text[i]);
        m_size += n;
    }

private:
    void grow(qsizetype needed)
    {
        constexpr qsizetype Minimum = 4096;
        const qsizetype wanted = m_size + needed;
        // Room the string already has is used first; past it, the string
        // doubles. (Doubling from the length alone would reallocate a
        // half-full string at every call that appends to it.)
        qsizetype capacity = m_out.capacity();
        if (capacity < wanted)
            capacity = std::max({ Minimum, 2 * std::max(capacity, m_size), wanted });
        m_out.resize(capacity);
        m_data = reinterpret_cast<char16_t*>(m_out.data());
        m_capacity = capacity;
    }

    QString& m_out;
    char16_t* m_data = nullptr;
    qsizetype m_size;
    // Starts at the string's length, so that the first append takes the
    // string over through grow().
    qsizetype m_capacity;
};

enum class Escape { Text, Attribute };

// The first character at or after `p` that takes a reference, or `end`.
const char16_t* nextReference(const char16_t* p, const char16_t* end, Escape mode)
{
    return mode == Escape::Text ? findFirstOf(p, end, u'&', u'<', u'>', char16_t(0x00A0))
                                : findFirstOf(p, end, u'&', u'"', char16_t(0x00A0));
}

// Appends `text`, replacing "&", no-break space and either "<" and ">" (text)
// or '"' (attribute values) by character references.
void appendEscaped(Writer& out, QStringView text, Escape mode)
{
    const char16_t* const end = text.utf16() + text.size();
    const char16_t* run = text.utf16();
    for (const char16_t* p = nextReference(run, end, mode); p != end; p = nextReference(run, end, mode)) {
        out.append(QStringView(run, p - run));
        switch (*p) {
        case u'&':
            out.appendAscii("&amp;");
            break;
        case u'<':
            out.appendAscii("&lt;");
            break;
        case u'>':
            out.appendAscii("&gt;");
            break;
        case u'"':
            out.appendAscii("&quot;");
            break;
        default:
            out.appendAscii("&nbsp;");
            break;
        }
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

void appendStartTag(Writer& out, const DomElement& element, AttributeStyle style)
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

void appendEndTag(Writer& out, const DomElement& element)
{
    out.appendAscii("</");
    out.append(element.info().localName);
    out.append(u'>');
}

bool keepsLeadingNewline(const DomElement& element)
{
    const TagInfo& info = element.info();
    if (!info.is(Tag::Pre) && !info.is(Tag::Textarea) && !info.is(Tag::Listing))
        return false;
    const DomNode* first = element.firstChild;
    return first && first->kind() == NodeKind::Text && first->characters().startsWith(u'\n');
}

// Appends a node without its children; for an element that may have children
// returns true, and the end tag is up to the caller.
bool appendOpening(Writer& out, const DomNode& node, AttributeStyle style)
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
            out.append(node.characters());
        else
            appendEscaped(out, node.characters(), Escape::Text);
        return false;
    }
    case NodeKind::Comment:
        out.appendAscii("<!--");
        out.append(node.characters());
        out.appendAscii("-->");
        return false;
    case NodeKind::Doctype:
        out.appendAscii("<!DOCTYPE ");
        out.append(node.characters());
        out.append(u'>');
        return false;
    case NodeKind::Document:
        return false;
    }
    return false;
}

// With `split`, the markup up to and including that element's start tag
// goes to `first`, its children are left out, and the rest goes to `afterSplit`.
void writeChildren(Writer& first, const DomNode& root, AttributeStyle style, const DomNode* split = nullptr,
    Writer* afterSplit = nullptr)
{
    Writer* current = &first;
    // Walks by parent and sibling links, so no depth of nesting costs stack.
    const DomNode* node = root.firstChild;
    while (node) {
        Writer& out = *current;
        if (appendOpening(out, *node, style)) {
            if (node == split) {
                current = afterSplit;
                appendEndTag(*current, static_cast<const DomElement&>(*node));
            } else if (node->firstChild) {
                node = node->firstChild;
                continue;
            } else {
                appendEndTag(out, static_cast<const DomElement&>(*node));
            }
        }
        while (!node->nextSibling) {
            node = node->parent;
            if (!node || node == &root)
                return;
            appendEndTag(*current, static_cast<const DomElement&>(*node));
        }
        node = node->nextSibling;
    }
}

} // namespace

void serializeChildren(const DomNode& root, AttributeStyle style, QString& out)
{
    Writer writer(out);
    writeChildren(writer, root, style);
}

void serializeChildrenAround(
    const DomNode& root, const DomElement& element, AttributeStyle style, QString& before, QString& after)
{
    Writer first(before);
    Writer second(after);
    writeChildren(first, root, style, &element, &second);
}

void serializeNode(const DomNode& node, AttributeStyle style, QString& out)
{
    Writer writer(out);
    if (!appendOpening(writer, node, style))
        return;
    writeChildren(writer, node, style);
    appendEndTag(writer, static_cast<const DomElement&>(node));
}

bool serializesChildrenEmpty(const DomNode& node)
{
    for (const DomNode* child = node.firstChild; child; child = child->nextSibling)
        if (child->kind() != NodeKind::Text || !child->characters().isEmpty())
            return false;
    return true;
}

namespace {

// Whether a character other than the letter's two ASCII forms folds to it, as
// QString compares without case ("ſ" to "s", the Kelvin sign to "k"): only
// for a letter that none does is its plain presence a sure first look.
bool othersFoldTo(char16_t letter)
{
    static const std::u16string folding = [] {
        std::u16string letters;
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            const char16_t folded = QChar::toCaseFolded(char16_t(c));
            if (folded < 0x80)
                letters += folded;
        }
        return letters;
    }();
    return folding.find(char16_t(letter | 0x20)) != std::u16string::npos;
}

// Whether `text` holds `key` in either ASCII case, eight characters at a time.
bool holdsEitherCase(QStringView text, char16_t key)
{
    const char16_t lower = char16_t(key | 0x20);
    const char16_t upper = char16_t(lower & ~0x20);
    const char16_t* const end = text.utf16() + text.size();
    return findFirstOf(text.utf16(), end, lower, upper) != end;
}

} // namespace

bool serializedChildrenMayHold(const DomNode& node, QStringView letters)
{
    Q_ASSERT(letters.size() >= 5);
    // A piece without one letter of the word, one that nothing else folds
    // to, is passed over without Qt's search, which folds every character.
    char16_t key = 0;
    for (QChar letter : letters)
        if (!othersFoldTo(letter.unicode())) {
            key = letter.unicode();
            break;
        }
    const auto holds = [letters, key](QStringView piece) {
        return piece.size() >= letters.size() && (key == 0 || holdsEitherCase(piece, key))
            && piece.contains(letters, Qt::CaseInsensitive);
    };
    for (const DomNode* child = node.firstChild; child; child = child->nextInTree(&node)) {
        switch (child->kind()) {
        case NodeKind::Element: {
            const auto& element = static_cast<const DomElement&>(*child);
            if (holds(element.info().localName))
                return true;
            for (const Attribute& attribute : element.attributes)
                if (holds(attribute.name) || holds(attribute.value))
                    return true;
            break;
        }
        case NodeKind::Text:
            // Texts side by side are written with nothing between them.
            if (child->nextSibling && child->nextSibling->kind() == NodeKind::Text)
                return true;
            if (holds(child->characters()))
                return true;
            break;
        case NodeKind::Comment:
            if (holds(child->characters()))
                return true;
            break;
        case NodeKind::Doctype:
        case NodeKind::Document:
            return true;
        }
    }
    return false;
}

} // namespace nivaro::html
