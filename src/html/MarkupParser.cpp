#include "html/MarkupParser.h"

#include "html/DomDocument.h"
#include "html/DomElement.h"

#include <gumbo.h>

#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nivaro::html {

namespace {

// The allocator gumbo runs on. Small blocks come from size-class free lists
// carved out of big chunks, big ones straight from malloc; everything left is
// freed when the pool goes, so gumbo's own (recursive) tree destruction is
// never needed. It is also where a parse past its deadline is left.
class GumboPool {
public:
    explicit GumboPool(Deadline deadline) : m_deadline(deadline) { }
    GumboPool(const GumboPool&) = delete;
    GumboPool& operator=(const GumboPool&) = delete;

    ~GumboPool()
    {
        for (void* chunk : m_chunks)
            std::free(chunk);
        while (m_big) {
            BigHeader* next = m_big->next;
            std::free(m_big);
            m_big = next;
        }
    }

    static void* allocate(void* userdata, size_t size)
    {
        auto* pool = static_cast<GumboPool*>(userdata);
        if (--pool->m_countdown == 0) {
            pool->m_countdown = kClockEvery;
            if (pool->m_deadline != Deadline::max() && std::chrono::steady_clock::now() >= pool->m_deadline) {
                pool->escape(Escape::TimedOut);
            }
        }
        return pool->take(size);
    }

    static void deallocate(void* userdata, void* pointer)
    {
        if (pointer)
            static_cast<GumboPool*>(userdata)->give(pointer);
    }

    enum class Escape { None, TimedOut, OutOfMemory };

    // Runs gumbo; null when the parse was left (see escaped()).
    GumboOutput* run(const GumboOptions* options, const char* buffer, size_t length)
    {
        if (setjmp(m_escape) != 0)
            return nullptr;
        return gumbo_parse_with_options(options, buffer, length);
    }

    Escape escaped() const { return m_escaped; }

private:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kClasses = 64; // small blocks up to 1 KiB
    static constexpr std::size_t kChunk = 1 << 20;
    static constexpr unsigned kClockEvery = 256;
    static constexpr std::size_t kBigClass = ~std::size_t(0);

    // The word right before every block holds its size class; headers are
    // 16 or 32 bytes, which keeps blocks aligned as malloc's are.
    struct SmallHeader {
        std::size_t padding;
        std::size_t sizeClass;
    };
    struct BigHeader {
        BigHeader* next;
        BigHeader* previous;
        std::size_t padding;
        std::size_t sizeClass;
    };
    struct FreeBlock {
        FreeBlock* next;
    };

    // Leaves the parse for the setjmp in run(). Nothing on the stack between
    // here and there has a destructor: gumbo is C, and the allocator's own
    // frames hold none.
    [[noreturn]] void escape(Escape why)
    {
        m_escaped = why;
        std::longjmp(m_escape, 1);
    }

    void* take(std::size_t size)
    {
        const std::size_t sizeClass = (size + kGrain - 1) / kGrain;
        if (sizeClass == 0 || sizeClass > kClasses)
            return takeBig(size);
        if (FreeBlock* block = m_free[sizeClass - 1]) {
            m_free[sizeClass - 1] = block->next;
            return block;
        }
        const std::size_t need = sizeof(SmallHeader) + sizeClass * kGrain;
        if (std::size_t(m_end - m_cursor) < need) {
            m_cursor = static_cast<char*>(std::malloc(kChunk));
            if (!m_cursor)
                escape(Escape::OutOfMemory);
            m_chunks.push_back(m_cursor);
            m_end = m_cursor + kChunk;
        }
        auto* header = reinterpret_cast<SmallHeader*>(m_cursor);
        header->sizeClass = sizeClass;
        m_cursor += need;
        return header + 1;
    }

    void* takeBig(std::size_t size)
    {
        auto* header = static_cast<BigHeader*>(std::malloc(sizeof(BigHeader) + size));
        if (!header)
            escape(Escape::OutOfMemory);
        header->sizeClass = kBigClass;
        header->previous = nullptr;
        header->next = m_big;
        if (m_big)
            m_big->previous = header;
        m_big = header;
        return header + 1;
    }

    void give(void* pointer)
    {
        const std::size_t sizeClass = *(static_cast<std::size_t*>(pointer) - 1);
        if (sizeClass == kBigClass) {
            BigHeader* header = static_cast<BigHeader*>(pointer) - 1;
            if (header->previous)
                header->previous->next = header->next;
            else
                m_big = header->next;
            if (header->next)
                header->next->previous = header->previous;
            std::free(header);
            return;
        }
        auto* block = static_cast<FreeBlock*>(pointer);
        block->next = m_free[sizeClass - 1];
        m_free[sizeClass - 1] = block;
    }

    Deadline m_deadline;
    std::jmp_buf m_escape;
    unsigned m_countdown = kClockEvery;
    Escape m_escaped = Escape::None;
    std::vector<void*> m_chunks;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    std::array<FreeBlock*, kClasses> m_free {};
    BigHeader* m_big = nullptr;
};

Namespace namespaceOf(GumboNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_NAMESPACE_SVG:
        return Namespace::Svg;
    case GUMBO_NAMESPACE_MATHML:
        return Namespace::MathMl;
    case GUMBO_NAMESPACE_HTML:
        break;
    }
    return Namespace::Html;
}

QString fromPiece(const char* data, std::size_t length)
{
    return QString::fromUtf8(data, qsizetype(length));
}

// Turns gumbo's tree into the model's, iteratively, sharing tag information
// and attribute names across elements.
class TreeCopier {
public:
    TreeCopier(DomDocument& document, Deadline deadline) : m_document(document), m_deadline(deadline) { }

    // False when the deadline passed on the way.
    bool copyChildren(const GumboVector& children, DomNode& into)
    {
        struct Frame {
            const GumboVector* children;
            unsigned next;
            DomNode* parent;
        };
        std::vector<Frame> stack { { &children, 0, &into } };
        unsigned countdown = kClockEvery;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.children->length) {
                stack.pop_back();
                continue;
            }
            const auto* source = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
            DomNode* parent = frame.parent;
            if (--countdown == 0) {
                countdown = kClockEvery;
                if (m_deadline != Deadline::max() && std::chrono::steady_clock::now() >= m_deadline)
                    return false;
            }
            switch (source->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: {
                const GumboElement& element = source->v.element;
                DomElement* copy = m_document.createElement(tagInfo(element));
                copy->attributes.reserve(element.attributes.length);
                for (unsigned i = 0; i < element.attributes.length; ++i) {
                    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
                    copy->attributes.push_back({ attributeName(*attribute), QString::fromUtf8(attribute->value) });
                }
                parent->appendChild(copy);
                if (element.children.length > 0)
                    stack.push_back({ &element.children, 0, copy });
                break;
            }
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                parent->appendChild(m_document.createStoredNode(NodeKind::Text, QString::fromUtf8(source->v.text.text)));
                break;
            case GUMBO_NODE_COMMENT:
                parent->appendChild(m_document.createStoredNode(NodeKind::Comment, QString::fromUtf8(source->v.text.text)));
                break;
            case GUMBO_NODE_DOCUMENT:
                break;
            }
        }
        return true;
    }

private:
    static constexpr unsigned kClockEvery = 4096;

    const TagInfo& tagInfo(const GumboElement& element)
    {
        const Namespace ns = namespaceOf(element.tag_namespace);
        if (element.tag != GUMBO_TAG_UNKNOWN && ns == Namespace::Html) {
            const TagInfo*& known = m_known[element.tag];
            if (!known)
                known = &m_document.tagInfo(ns, QString::fromLatin1(gumbo_normalized_tagname(element.tag)));
            return *known;
        }
        // Foreign and unknown elements: the name as written, lower-cased by the
        // tokenizer's rules, then case-adjusted for SVG.
        GumboStringPiece piece = element.original_tag;
        QString name;
        if (piece.length > 0) {
            gumbo_tag_from_original_text(&piece);
            if (ns == Namespace::Svg)
                if (const char* adjusted = gumbo_normalize_svg_tagname(&piece))
                    name = QString::fromUtf8(adjusted);
            if (name.isEmpty()) {
                // gumbo keeps only the source text of an unknown name; apply
                // the tokenizer's rules to it as a browser does.
                name = fromPiece(piece.data, piece.length);
                for (QChar& c : name)
                    if (c >= u'A' && c <= u'Z')
                        c = QChar(c.unicode() + 32);
                    else if (c == QChar(0))
                        c = QChar::ReplacementCharacter;
            }
        } else if (element.tag != GUMBO_TAG_UNKNOWN) {
            name = QString::fromUtf8(gumbo_normalized_tagname(element.tag));
        }
        return m_document.tagInfo(ns, name);
    }

    QString attributeName(const GumboAttribute& attribute)
    {
        const char* prefix = "";
        switch (attribute.attr_namespace) {
        case GUMBO_ATTR_NAMESPACE_XLINK:
            prefix = "xlink:";
            break;
        case GUMBO_ATTR_NAMESPACE_XML:
            prefix = "xml:";
            break;
        case GUMBO_ATTR_NAMESPACE_XMLNS:
            prefix = std::strcmp(attribute.name, "xmlns") == 0 ? "" : "xmlns:";
            break;
        case GUMBO_ATTR_NAMESPACE_NONE:
            break;
        }
        const QByteArray key = QByteArray(prefix) + attribute.name;
        auto found = m_attributeNames.constFind(key);
        if (found != m_attributeNames.cend())
            return *found;
        QString name = QString::fromUtf8(key);
        m_attributeNames.insert(key, name);
        return name;
    }

    DomDocument& m_document;
    Deadline m_deadline;
    std::array<const TagInfo*, GUMBO_TAG_LAST + 1> m_known {};
    QHash<QByteArray, QString> m_attributeNames;
};

// The gumbo tag to parse a fragment under; unknown names act as any ordinary
// element does.
GumboTag contextTag(const DomElement& context)
{
    const QByteArray name = context.info().localName.toUtf8().toLower();
    const GumboTag tag = gumbo_tag_enum(name.constData());
    if (tag == GUMBO_TAG_UNKNOWN)
        return context.info().ns == Namespace::Html ? GUMBO_TAG_DIV : GUMBO_TAG_SVG;
    return tag;
}

GumboNamespaceEnum gumboNamespace(Namespace ns)
{
    switch (ns) {
    case Namespace::Svg:
        return GUMBO_NAMESPACE_SVG;
    case Namespace::MathMl:
        return GUMBO_NAMESPACE_MATHML;
    case Namespace::Html:
        break;
    }
    return GUMBO_NAMESPACE_HTML;
}

// UTF-8 for the parser; a lone surrogate becomes U+FFFD (Qt would write "?").
QByteArray toUtf8(QStringView markup)
{
    const char16_t* const begin = markup.utf16();
    const char16_t* const end = begin + markup.size();
    for (const char16_t* p = begin; p != end; ++p) {
        if (!QChar::isSurrogate(*p))
            continue;
        if (QChar::isHighSurrogate(*p) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
            ++p;
            continue;
        }
        QString repaired = markup.toString();
        for (qsizetype i = p - begin; i < repaired.size(); ++i) {
            const QChar c = repaired.at(i);
            if (!c.isSurrogate())
                continue;
            if (c.isHighSurrogate() && i + 1 < repaired.size() && repaired.at(i + 1).isLowSurrogate())
                ++i;
            else
                repaired[i] = QChar::ReplacementCharacter;
        }
        return repaired.toUtf8();
    }
    return markup.toUtf8();
}

} // namespace

Deadline deadlineAfter(std::chrono::milliseconds limit)
{
    if (limit <= std::chrono::milliseconds::zero())
        return Deadline::max();
    return std::chrono::steady_clock::now() + limit;
}

ParseStatus parseMarkup(
    DomDocument& document, QStringView markup, const DomElement* context, DomNode& into, Deadline deadline)
{
    const QByteArray utf8 = toUtf8(markup);
    GumboPool pool(deadline);
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &GumboPool::allocate;
    options.deallocator = &GumboPool::deallocate;
    options.userdata = &pool;
    // Parse errors are of no use here; recording them costs time and memory.
    options.max_errors = 0;
    if (context) {
        options.fragment_context = contextTag(*context);
        options.fragment_namespace = gumboNamespace(context->info().ns);
    }
    const GumboOutput* output = pool.run(&options, utf8.constData(), std::size_t(utf8.size()));
    if (!output)
        return pool.escaped() == GumboPool::Escape::TimedOut ? ParseStatus::TimedOut : ParseStatus::Failed;

    TreeCopier copier(document, deadline);
    const GumboNode* root = output->document;
    if (!context) {
        const GumboDocument& doc = root->v.document;
        if (doc.has_doctype)
            into.appendChild(document.createNode(NodeKind::Doctype, QString::fromUtf8(doc.name)));
        return copier.copyChildren(doc.children, into) ? ParseStatus::Done : ParseStatus::TimedOut;
    }
    // A fragment's nodes are the children of the html element the parser
    // puts them in.
    const GumboVector& top = root->v.document.children;
    for (unsigned i = 0; i < top.length; ++i) {
        const auto* node = static_cast<const GumboNode*>(top.data[i]);
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_HTML)
            return copier.copyChildren(node->v.element.children, into) ? ParseStatus::Done : ParseStatus::TimedOut;
    }
    return ParseStatus::Done;
}

} // namespace nivaro::html
