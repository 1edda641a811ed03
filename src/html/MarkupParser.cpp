#include "html/MarkupParser.h"

#include "html/DomDocument.h"
#include "html/DomElement.h"
#include "platform/HeapPolicy.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <deque>
#include <myhtml/tree.h>
#include <optional>
#include <vector>

namespace nivaro::html {

namespace {

// The markup goes to the parser in pieces, and the clock is read between
// pieces: the wait past the deadline is one piece's work. A piece's size
// follows the time the last one took, aiming at a few milliseconds each:
// ordinary markup goes in pieces big enough that the calls cost nothing
// measurable, while markup that costs the parser time for every token (deep
// nesting makes each tag look through every open element) goes in small ones.
constexpr std::size_t kFirstPieceBytes = 16 * 1024;
constexpr std::size_t kSmallestPieceBytes = 256;
constexpr std::size_t kLargestPieceBytes = 256 * 1024;
constexpr std::chrono::microseconds kPieceTime { 5000 };

// The parser's shared tables (tags, character references) are set up once
// per thread; each parse then only makes a tree.
class ParserEngine
{
public:
    ParserEngine()
    {
        m_myhtml = myhtml_create();
        if (m_myhtml && myhtml_init(m_myhtml, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0) != MyHTML_STATUS_OK)
            m_myhtml = myhtml_destroy(m_myhtml);
    }
    ~ParserEngine()
    {
        if (m_myhtml)
            myhtml_destroy(m_myhtml);
    }
    ParserEngine(const ParserEngine&) = delete;
    ParserEngine& operator=(const ParserEngine&) = delete;

    myhtml_t* get() const { return m_myhtml; }

private:
    myhtml_t* m_myhtml = nullptr;
};

myhtml_t* threadEngine()
{
    thread_local ParserEngine engine;
    return engine.get();
}

// No page nests its elements this deep: as browsers do, an element that
// would be deeper becomes the sibling of the one before it instead of its
// child, and every element is kept. Without the bound each start tag looks
// through every open element, and a hostile page of nested elements costs
// the parser time in the square of its length.
constexpr std::size_t kDeepestNesting = 512;

// Elements that may leave the open elements early without changing how
// the rest of the page is built: no formatting element (the parser reopens
// those), nothing of tables, forms, selects, templates or foreign content.
bool mayCloseEarly(const myhtml_tree_node_t* node)
{
    if (node->ns != MyHTML_NAMESPACE_HTML)
        return false;
    switch (node->tag_id) {
    case MyHTML_TAG_DIV:
    case MyHTML_TAG_SPAN:
    case MyHTML_TAG_P:
    case MyHTML_TAG_SECTION:
    case MyHTML_TAG_ARTICLE:
    case MyHTML_TAG_ASIDE:
    case MyHTML_TAG_NAV:
    case MyHTML_TAG_HEADER:
    case MyHTML_TAG_FOOTER:
    case MyHTML_TAG_MAIN:
    case MyHTML_TAG_BLOCKQUOTE:
    case MyHTML_TAG_CENTER:
    case MyHTML_TAG_UL:
    case MyHTML_TAG_OL:
    case MyHTML_TAG_LI:
    case MyHTML_TAG_DL:
    case MyHTML_TAG_DD:
    case MyHTML_TAG_DT:
        return true;
    default:
        return false;
    }
}

// The document's mode as the standard reads it from a doctype with a name
// and ids; the parser reads no-quirks where the standard has quirks or
// limited quirks for most legacy doctypes (HTML 4.01 Transitional without a
// system id, HTML 4.0, 3.2, …), and a paragraph then ends before a table
// that a browser puts inside it. The parser keeps a missing system id as an
// empty one: an empty one given as "" counts as missing here.
myhtml_tree_compat_mode doctypeMode(const myhtml_tree_doctype_t& doctype)
{
    const auto text = [](const char* value) {
        return value ? QByteArrayView(value, qsizetype(std::strlen(value))) : QByteArrayView();
    };
    const QByteArrayView name = text(doctype.attr_name);
    const QByteArrayView publicId = text(doctype.attr_public);
    const QByteArrayView systemId = text(doctype.attr_system);
    const auto is
        = [](QByteArrayView value, QByteArrayView other) { return value.compare(other, Qt::CaseInsensitive) == 0; };
    const auto startsWith = [](QByteArrayView value, QByteArrayView prefix) {
        return value.size() >= prefix.size() && value.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
    };
    static constexpr QByteArrayView QuirksPrefixes[] = { "+//Silmaril//dtd html Pro v0r11 19970101//",
        "-//AS//DTD HTML 3.0 asWedit + extensions//", "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
        "-//IETF//DTD HTML 2.0 Level 1//", "-//IETF//DTD HTML 2.0 Level 2//", "-//IETF//DTD HTML 2.0 Strict Level 1//",
        "-//IETF//DTD HTML 2.0 Strict Level 2//", "-//IETF//DTD HTML 2.0 Strict//", "-//IETF//DTD HTML 2.0//",
        "-//IETF//DTD HTML 2.1E//", "-//IETF//DTD HTML 3.0//", "-//IETF//DTD HTML 3.2 Final//",
        "-//IETF//DTD HTML 3.2//", "-//IETF//DTD HTML 3//", "-//IETF//DTD HTML Level 0//",
        "-//IETF//DTD HTML Level 1//", "-//IETF//DTD HTML Level 2//", "-//IETF//DTD HTML Level 3//",
        "-//IETF//DTD HTML Strict Level 0//", "-//IETF//DTD HTML Strict Level 1//",
        "-//IETF//DTD HTML Strict Level 2//", "-//IETF//DTD HTML Strict Level 3//", "-//IETF//DTD HTML Strict//",
        "-//IETF//DTD HTML//", "-//Metrius//DTD Metrius Presentational//",
        "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//", "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
        "-//Microsoft//DTD Internet Explorer 2.0 Tables//", "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
        "-//Microsoft//DTD Internet Explorer 3.0 HTML//", "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
        "-//Netscape Comm. Corp.//DTD HTML//", "-//Netscape Comm. Corp.//DTD Strict HTML//",
        "-//O'Reilly and Associates//DTD HTML 2.0//", "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
        "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//", "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
        "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
        "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//", "-//Spyglass//DTD HTML 2.0 Extended//",
        "-//Sun Microsystems Corp.//DTD HotJava HTML//", "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
        "-//W3C//DTD HTML 3 1995-03-24//", "-//W3C//DTD HTML 3.2 Draft//", "-//W3C//DTD HTML 3.2 Final//",
        "-//W3C//DTD HTML 3.2//", "-//W3C//DTD HTML 3.2S Draft//", "-//W3C//DTD HTML 4.0 Frameset//",
        "-//W3C//DTD HTML 4.0 Transitional//", "-//W3C//DTD HTML Experimental 19960712//",
        "-//W3C//DTD HTML Experimental 970421//", "-//W3C//DTD W3 HTML//", "-//W3O//DTD W3 HTML 3.0//",
        "-//WebTechs//DTD Mozilla HTML 2.0//", "-//WebTechs//DTD Mozilla HTML//" };
    constexpr QByteArrayView Html401Frameset("-//W3C//DTD HTML 4.01 Frameset//");
    constexpr QByteArrayView Html401Transitional("-//W3C//DTD HTML 4.01 Transitional//");
    if (!is(name, "html") || is(publicId, "-//W3O//DTD W3 HTML Strict 3.0//EN//")
        || is(publicId, "-/W3C/DTD HTML 4.0 Transitional/EN") || is(publicId, "HTML")
        || is(systemId, "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd")
        || std::any_of(std::begin(QuirksPrefixes), std::end(QuirksPrefixes),
            [&](QByteArrayView prefix) { return startsWith(publicId, prefix); })
        || (systemId.isEmpty() && (startsWith(publicId, Html401Frameset) || startsWith(publicId, Html401Transitional))))
        return MyHTML_TREE_COMPAT_MODE_QUIRKS;
    if (startsWith(publicId, "-//W3C//DTD XHTML 1.0 Frameset//")
        || startsWith(publicId, "-//W3C//DTD XHTML 1.0 Transitional//") || startsWith(publicId, Html401Frameset)
        || startsWith(publicId, Html401Transitional))
        return MyHTML_TREE_COMPAT_MODE_LIMITED_QUIRKS;
    return MyHTML_TREE_COMPAT_MODE_NO_QUIRKS;
}

// The tree builder's hooks. They see each token before the tree builder
// takes it, with every token before it taken, and each node as it is put in
// the tree; with them the builder keeps to the standard where it follows an
// older one:
// - the bound on nesting (above);
// - the document's mode by the standard's reading of its doctype (above);
// - an hr in a select is kept (the builder drops it), after an option or
//   option group it ends;
// - an end tag p or br in SVG or MathML first leaves the foreign elements
//   (the builder puts its element inside them);
// - search is a known element that ends a paragraph, as aside does (the
//   builder knows no search), and menuitem an ordinary one (the builder
//   ends one menuitem at the next): their tokens go through the builder
//   under a stand-in's tag, dir for search (an element of the same rules
//   that no page of today writes) and a tag of the parser's own for
//   menuitem, which no markup can name, and their elements get their own
//   tags back once the parse has ended;
// - the end tags' tokens are given back. The parser keeps every token it
//   made until the tree is destroyed, end tags too, though its tree keeps
//   none of those: a third of a page's tokens held beside the model's tree
//   while it is copied. An end tag's token goes back to the parser's pool
//   once the tree builder has taken it, which is when the next token is
//   done, and the tokens after it reuse its memory. One the builder made a
//   node of (an end tag it treats as a start tag, as "</br>") is kept, and
//   so is one with attributes, whose memory the pool would not take back
//   anyway.
class TreeBuilderHooks
{
public:
    void attach(myhtml_tree_t* tree)
    {
        myhtml_callback_after_token_done_set(tree, &TreeBuilderHooks::tokenDone, this);
        myhtml_callback_tree_node_insert_set(tree, &TreeBuilderHooks::nodeInserted, this);
    }

    // Once the parse has ended: the elements that went through the builder
    // under a stand-in's tag get their own.
    void restoreTags()
    {
        for (const auto& [node, tag] : m_restored)
            node->tag_id = tag;
        m_restored.clear();
    }

    // A fragment parsed into a MathML annotation-xml whose encoding is HTML:
    // the context is an HTML integration point, which the parser, given only
    // its tag, cannot tell.
    void setContextTakesHtml(bool takesHtml) { m_contextTakesHtml = takesHtml; }

    // Before the parse's end is given to the parser.
    void parseEnding(myhtml_tree_t* tree) { giveBackContext(tree); }

private:
    static void* tokenDone(myhtml_tree_t* tree, myhtml_token_node_t* token, void* context)
    {
        auto* self = static_cast<TreeBuilderHooks*>(context);
        self->giveBackContext(tree);
        if (self->m_contextTakesHtml && tree->fragment) {
            self->m_contextTakesHtml = false;
            (void)myhtml_attribute_add(tree->fragment, "encoding", 8, "text/html", 9, MyENCODING_UTF_8);
        }
        // The doctype has been through the tree builder, which set the mode
        // by its own reading: where that finds no quirks, the standard's
        // list has its say, before anything the mode rules on.
        if (!self->m_modeRead && tree->doctype.attr_name) {
            self->m_modeRead = true;
            if (tree->compat_mode != MyHTML_TREE_COMPAT_MODE_QUIRKS) {
                const myhtml_tree_compat_mode mode = doctypeMode(tree->doctype);
                if (mode != MyHTML_TREE_COMPAT_MODE_NO_QUIRKS)
                    tree->compat_mode = mode;
            }
        }
        self->standIn(tree, token);
        if (token->tag_id == MyHTML_TAG_HR && !(token->type & MyHTML_TOKEN_TYPE_CLOSE))
            keepRuleInSelect(tree, token);
        else if ((token->tag_id == MyHTML_TAG_P || token->tag_id == MyHTML_TAG_BR)
            && (token->type & MyHTML_TOKEN_TYPE_CLOSE))
            leaveForeignElements(tree);
        if (tree->fragment && !(token->type & MyHTML_TOKEN_TYPE_CLOSE) && leavesForeignContent(token)
            && readAsForeign(tree))
            self->breakOutOfFragment(tree);
        // The tree builder has taken every token before this one: past the
        // deepest nesting, the element last opened is closed again, and
        // what follows goes beside it.
        if (tree->open_elements && tree->open_elements->length > kDeepestNesting
            && tree->insert_mode == MyHTML_INSERTION_MODE_IN_BODY) {
            const myhtml_tree_node_t* current = tree->open_elements->list[tree->open_elements->length - 1];
            if (current && mayCloseEarly(current))
                myhtml_tree_open_elements_pop(tree);
        }
        // The token before this one has been through the tree builder.
        if (self->m_pending && !self->m_pendingTaken)
            myhtml_token_delete(tree->token, self->m_pending);
        self->m_pending = nullptr;
        if ((token->type & MyHTML_TOKEN_TYPE_CLOSE) && !token->attr_first) {
            self->m_pending = token;
            self->m_pendingTaken = false;
        }
        return context;
    }

    static void nodeInserted(myhtml_tree_t*, myhtml_tree_node_t* node, void* context)
    {
        auto* self = static_cast<TreeBuilderHooks*>(context);
        if (self->m_pending && node->token == self->m_pending)
            self->m_pendingTaken = true;
        if (!self->m_standIns.isEmpty() && node->token) {
            if (const auto own = self->m_standIns.constFind(node->token); own != self->m_standIns.constEnd())
                self->m_restored.emplace_back(node, *own);
        }
    }

    static myhtml_tree_node_t* currentNode(const myhtml_tree_t* tree)
    {
        return tree->open_elements && tree->open_elements->length > 0
            ? tree->open_elements->list[tree->open_elements->length - 1]
            : nullptr;
    }

    static bool isHtml(const myhtml_tree_node_t* node, myhtml_tag_id_t tag)
    {
        return node && node->tag_id == tag && node->ns == MyHTML_NAMESPACE_HTML;
    }

    // Gives a search or menuitem token the stand-in's tag it goes through
    // the builder under; a start tag's element gets its own back.
    void standIn(myhtml_tree_t* tree, myhtml_token_node_t* token)
    {
        const myhtml_tag_id_t tag = token->tag_id;
        myhtml_tag_id_t standIn = MyHTML_TAG__UNDEF;
        if (tag == MyHTML_TAG_MENUITEM) {
            if (m_menuitemStandIn == MyHTML_TAG__UNDEF)
                // Upper case: the tokenizer lowers every tag name it reads.
                m_menuitemStandIn = myhtml_tag_add(tree->tags, "Menuitem", 8, MyHTML_TOKENIZER_STATE_DATA, false);
            standIn = m_menuitemStandIn;
        } else if (tag >= MyHTML_TAG_LAST_ENTRY) {
            if (m_searchTag == MyHTML_TAG__UNDEF)
                m_searchTag = myhtml_tag_id_by_name(tree, "search", 6);
            if (tag == m_searchTag)
                standIn = MyHTML_TAG_DIR;
        }
        if (standIn == MyHTML_TAG__UNDEF)
            return;
        token->tag_id = standIn;
        if (!(token->type & MyHTML_TOKEN_TYPE_CLOSE))
            m_standIns.insert(token, tag);
    }

    // In a select an hr ends an option and an option group and is kept.
    static void keepRuleInSelect(myhtml_tree_t* tree, myhtml_token_node_t* token)
    {
        if (tree->insert_mode != MyHTML_INSERTION_MODE_IN_SELECT
            && tree->insert_mode != MyHTML_INSERTION_MODE_IN_SELECT_IN_TABLE)
            return;
        if (isHtml(currentNode(tree), MyHTML_TAG_OPTION))
            myhtml_tree_open_elements_pop(tree);
        if (isHtml(currentNode(tree), MyHTML_TAG_OPTGROUP))
            myhtml_tree_open_elements_pop(tree);
        // The builder then ignores the token, as any other start tag here.
        if (myhtml_tree_node_insert_html_element(tree, token))
            myhtml_tree_open_elements_pop(tree);
    }

    // An end tag p or br in foreign content: the foreign elements up to an
    // integration point or an HTML element are left, and the tag is read as
    // in HTML.
    static void leaveForeignElements(myhtml_tree_t* tree)
    {
        for (myhtml_tree_node_t* node = currentNode(tree); node && node->ns != MyHTML_NAMESPACE_HTML
             && tree->open_elements->length > 1 && !myhtml_tree_is_mathml_integration_point(tree, node)
             && !myhtml_tree_is_html_integration_point(tree, node);
             node = currentNode(tree))
            myhtml_tree_open_elements_pop(tree);
    }

    // The start tags that end foreign content: HTML's own, never an SVG or
    // MathML element's name.
    static bool leavesForeignContent(myhtml_token_node_t* token)
    {
        switch (token->tag_id) {
        case MyHTML_TAG_B:
        case MyHTML_TAG_BIG:
        case MyHTML_TAG_BLOCKQUOTE:
        case MyHTML_TAG_BODY:
        case MyHTML_TAG_BR:
        case MyHTML_TAG_CENTER:
        case MyHTML_TAG_CODE:
        case MyHTML_TAG_DD:
        case MyHTML_TAG_DIV:
        case MyHTML_TAG_DL:
        case MyHTML_TAG_DT:
        case MyHTML_TAG_EM:
        case MyHTML_TAG_EMBED:
        case MyHTML_TAG_H1:
        case MyHTML_TAG_H2:
        case MyHTML_TAG_H3:
        case MyHTML_TAG_H4:
        case MyHTML_TAG_H5:
        case MyHTML_TAG_H6:
        case MyHTML_TAG_HEAD:
        case MyHTML_TAG_HR:
        case MyHTML_TAG_I:
        case MyHTML_TAG_IMG:
        case MyHTML_TAG_LI:
        case MyHTML_TAG_LISTING:
        case MyHTML_TAG_MENU:
        case MyHTML_TAG_META:
        case MyHTML_TAG_NOBR:
        case MyHTML_TAG_OL:
        case MyHTML_TAG_P:
        case MyHTML_TAG_PRE:
        case MyHTML_TAG_RUBY:
        case MyHTML_TAG_S:
        case MyHTML_TAG_SMALL:
        case MyHTML_TAG_SPAN:
        case MyHTML_TAG_STRONG:
        case MyHTML_TAG_STRIKE:
        case MyHTML_TAG_SUB:
        case MyHTML_TAG_SUP:
        case MyHTML_TAG_TABLE:
        case MyHTML_TAG_TT:
        case MyHTML_TAG_U:
        case MyHTML_TAG_UL:
        case MyHTML_TAG_VAR:
            return true;
        case MyHTML_TAG_FONT:
            return myhtml_token_attr_by_name(token, "color", 5) || myhtml_token_attr_by_name(token, "face", 4)
                || myhtml_token_attr_by_name(token, "size", 4);
        default:
            return false;
        }
    }

    // Whether the builder takes a start tag by the rules of foreign content:
    // under an SVG or MathML element that is no integration point (none of
    // those tags is mglyph, malignmark or svg).
    static bool readAsForeign(myhtml_tree_t* tree)
    {
        myhtml_tree_node_t* node = myhtml_tree_adjusted_current_node(tree);
        return node && node->ns != MyHTML_NAMESPACE_HTML && !myhtml_tree_is_mathml_integration_point(tree, node)
            && !myhtml_tree_is_html_integration_point(tree, node);
    }

    // Inside a fragment this parser keeps such a tag in the foreign element,
    // as the standard once had it; now it leaves the foreign elements up to
    // an integration point or an HTML element, as in a document, and is read
    // as HTML there. Where that leaves only the fragment's root, under a
    // foreign context, the builder would still read it by the context: the
    // context is set aside for this one token.
    void breakOutOfFragment(myhtml_tree_t* tree)
    {
        leaveForeignElements(tree);
        if (tree->open_elements->length == 1 && readAsForeign(tree)) {
            m_heldContext = tree->fragment;
            tree->fragment = nullptr;
        }
    }

    void giveBackContext(myhtml_tree_t* tree)
    {
        if (m_heldContext)
            tree->fragment = std::exchange(m_heldContext, nullptr);
    }

    myhtml_tree_node_t* m_heldContext = nullptr;
    bool m_contextTakesHtml = false;
    myhtml_token_node_t* m_pending = nullptr;
    bool m_pendingTaken = false;
    bool m_modeRead = false;
    myhtml_tag_id_t m_searchTag = MyHTML_TAG__UNDEF;
    myhtml_tag_id_t m_menuitemStandIn = MyHTML_TAG__UNDEF;
    // Start tags that go through the builder under a stand-in's tag, with
    // their own; the elements made of them, with theirs.
    QHash<const myhtml_token_node_t*, myhtml_tag_id_t> m_standIns;
    std::vector<std::pair<myhtml_tree_node_t*, myhtml_tag_id_t>> m_restored;
};

// One parse's tree; destroying it frees every byte the parser took.
class ParserTree
{
public:
    explicit ParserTree(myhtml_t* myhtml)
    {
        if (!myhtml)
            return;
        m_tree = myhtml_tree_create();
        if (m_tree && myhtml_tree_init(m_tree, myhtml) != MyHTML_STATUS_OK)
            m_tree = myhtml_tree_destroy(m_tree);
        // The page came from a browser that runs scripts: noscript's content
        // is text, as it was there.
        if (m_tree) {
            m_tree->flags = myhtml_tree_flags(m_tree->flags | MyHTML_TREE_FLAGS_SCRIPT);
            m_hooks.attach(m_tree);
        }
    }
    ~ParserTree()
    {
        if (m_tree)
            myhtml_tree_destroy(m_tree);
    }
    ParserTree(const ParserTree&) = delete;
    ParserTree& operator=(const ParserTree&) = delete;

    myhtml_tree_t* get() const { return m_tree; }
    // Once the parse has ended, before the tree is read.
    void parseEnded() { m_hooks.restoreTags(); }
    void parseEnding() { m_hooks.parseEnding(m_tree); }
    void setContextTakesHtml(bool takesHtml) { m_hooks.setContextTakesHtml(takesHtml); }

private:
    myhtml_tree_t* m_tree = nullptr;
    TreeBuilderHooks m_hooks;
};

Namespace namespaceOf(myhtml_namespace_t ns)
{
    switch (ns) {
    case MyHTML_NAMESPACE_SVG:
        return Namespace::Svg;
    case MyHTML_NAMESPACE_MATHML:
        return Namespace::MathMl;
    default:
        break;
    }
    return Namespace::Html;
}

myhtml_namespace_t parserNamespace(Namespace ns)
{
    switch (ns) {
    case Namespace::Svg:
        return MyHTML_NAMESPACE_SVG;
    case Namespace::MathMl:
        return MyHTML_NAMESPACE_MATHML;
    case Namespace::Html:
        break;
    }
    return MyHTML_NAMESPACE_HTML;
}

// The parser's strings are UTF-8; a U+FEFF at their start is a character of
// the page like any other (QString::fromUtf8 would take it for a byte order
// mark and drop it).
QString fromUtf8(const char* data, std::size_t length)
{
    if (!data || length == 0)
        return QString();
    QString text(qsizetype(length), Qt::Uninitialized);
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QChar* end = decoder.appendToBuffer(text.data(), QByteArrayView(data, qsizetype(length)));
    text.truncate(end - text.constData());
    return text;
}

// The texts of raw text elements as the page wrote them, by element, where
// the parser made them otherwise: given an end tag other than the element's
// own inside such a text, it decodes the text's character references, and
// what the page wrote as text ("&lt;/noscript&gt;&lt;b&gt;") would come out
// of the model as markup. Read from the markup itself, from the text's start
// to the element's own end tag (as the tokenizer ends raw text), its line
// ends and NULs as the input stream makes them.
using RawTexts = QHash<const myhtml_tree_node_t*, QByteArray>;

bool holdsRawText(const myhtml_tree_node_t* node)
{
    if (node->ns != MyHTML_NAMESPACE_HTML)
        return false;
    switch (node->tag_id) {
    case MyHTML_TAG_STYLE:
    case MyHTML_TAG_XMP:
    case MyHTML_TAG_IFRAME:
    case MyHTML_TAG_NOEMBED:
    case MyHTML_TAG_NOFRAMES:
    case MyHTML_TAG_NOSCRIPT:
        return true;
    default:
        return false;
    }
}

// Where the raw text of the element named `name` that starts at `begin` ends:
// at its own end tag, else at the end of the markup.
qsizetype rawTextEnd(const QByteArray& utf8, qsizetype begin, QByteArrayView name)
{
    for (qsizetype at = utf8.indexOf("</", begin); at >= 0; at = utf8.indexOf("</", at + 2)) {
        const qsizetype after = at + 2 + name.size();
        if (after > utf8.size())
            break;
        if (QByteArrayView(utf8).sliced(at + 2, name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (after == utf8.size() || std::strchr("\t\n\f\r />", utf8[after]))
            return at;
    }
    return utf8.size();
}

QByteArray inputStreamText(QByteArrayView raw)
{
    QByteArray text;
    text.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r') {
            text += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else if (c == '\0') {
            text += "\xEF\xBF\xBD";
        } else {
            text += c;
        }
    }
    return text;
}

RawTexts rawTextsAsWritten(myhtml_tree_t* tree, const QByteArray& utf8)
{
    RawTexts texts;
    // Written into such an element, the whole markup is its text: no end tag
    // ends it, since the fragment has opened no element it could end.
    if (tree->fragment && holdsRawText(tree->fragment)) {
        if (myhtml_tree_node_t* html = myhtml_tree_get_node_html(tree)) {
            const myhtml_tree_node_t* only = html->child;
            QByteArray written = inputStreamText(utf8);
            if (!only || only->next || only->tag_id != MyHTML_TAG__TEXT || !only->token
                || QByteArrayView(only->token->str.data, qsizetype(only->token->str.length)) != written)
                texts.insert(html, std::move(written));
        }
        return texts;
    }
    myhtml_tree_node_t* root = myhtml_tree_get_document(tree);
    myhtml_tree_node_t* node = root ? root->child : nullptr;
    while (node) {
        bool descend = node->child != nullptr;
        if (holdsRawText(node) && node->child) {
            descend = false;
            QByteArray decoded;
            bool onlyText = true;
            for (const myhtml_tree_node_t* child = node->child; child && onlyText; child = child->next) {
                onlyText = child->tag_id == MyHTML_TAG__TEXT && child->token;
                if (onlyText)
                    decoded.append(child->token->str.data, qsizetype(child->token->str.length));
            }
            const std::size_t begin = onlyText ? node->child->token->raw_begin : 0;
            if (onlyText && begin < std::size_t(utf8.size())) {
                std::size_t nameLength = 0;
                const char* name = myhtml_tag_name_by_id(tree, node->tag_id, &nameLength);
                const qsizetype end = rawTextEnd(utf8, qsizetype(begin), QByteArrayView(name, qsizetype(nameLength)));
                QByteArray written
                    = inputStreamText(QByteArrayView(utf8).sliced(qsizetype(begin), end - qsizetype(begin)));
                if (written != decoded)
                    texts.insert(node, std::move(written));
            }
        }
        if (descend) {
            node = node->child;
            continue;
        }
        while (node && !node->next)
            node = node->parent == root ? nullptr : node->parent;
        if (node)
            node = node->next;
    }
    return texts;
}

// A doctype as the model keeps and writes it: its name, then its public and
// system ids where the page gave them, so that a printed page is laid out
// in the same mode as the page it came from.
QString doctypeText(const myhtml_tree_doctype_t& doctype)
{
    const auto text = [](const char* value) { return value ? fromUtf8(value, std::strlen(value)) : QString(); };
    const auto quoted = [](const QString& id) {
        const QChar quote = id.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
        return quote + id + quote;
    };
    QString written = text(doctype.attr_name);
    const QString publicId = text(doctype.attr_public);
    const QString systemId = text(doctype.attr_system);
    if (!publicId.isEmpty()) {
        written += QStringLiteral(" PUBLIC ") + quoted(publicId);
        if (!systemId.isEmpty())
            written += QLatin1Char(' ') + quoted(systemId);
    } else if (!systemId.isEmpty()) {
        written += QStringLiteral(" SYSTEM ") + quoted(systemId);
    }
    return written;
}

// Turns the parser's tree into the model's, iteratively, sharing tag
// information and attribute names across elements. The parser's nodes, tokens
// and strings are read as the library's own accessors read them, field by
// field: through those accessors every read was a call into the library, some
// ten for each of a big page's hundreds of thousands of nodes.
class TreeCopier
{
public:
    TreeCopier(DomDocument& document, myhtml_tree_t* tree, Deadline deadline, const RawTexts& rawTexts)
        : m_document(document)
        , m_tree(tree)
        , m_deadline(deadline)
        , m_rawTexts(rawTexts)
    { }

    // Copies the children of `source` to `into`; false when the deadline
    // passed on the way.
    bool copyChildren(myhtml_tree_node_t* source, DomNode& into)
    {
        if (const auto written = m_rawTexts.constFind(source); written != m_rawTexts.constEnd()) {
            if (!written->isEmpty())
                into.appendChild(m_document.createStoredNodeFromUtf8(NodeKind::Text, *written));
            return true;
        }
        myhtml_tree_node_t* node = source->child;
        DomNode* parent = &into;
        unsigned countdown = kClockEvery;
        while (node) {
            if (--countdown == 0) {
                countdown = kClockEvery;
                if (m_deadline != Deadline::max() && std::chrono::steady_clock::now() >= m_deadline)
                    return false;
            }
            DomNode* copy = copyNode(node);
            if (copy)
                parent->appendChild(copy);
            if (copy && copy->isElement() && !m_rawTexts.isEmpty()) {
                if (const auto written = m_rawTexts.constFind(node); written != m_rawTexts.constEnd()) {
                    // Its text as the page wrote it, instead of the parser's.
                    copy->appendChild(m_document.createStoredNodeFromUtf8(NodeKind::Text, *written));
                    copy = nullptr;
                }
            }
            if (copy && copy->isElement()) {
                if (myhtml_tree_node_t* child = node->child) {
                    node = child;
                    parent = copy;
                    continue;
                }
            }
            while (!node->next) {
                node = node->parent;
                if (!node || node == source)
                    return true;
                parent = parent->parent;
            }
            node = node->next;
        }
        return true;
    }

private:
    static constexpr unsigned kClockEvery = 4096;

    DomNode* copyNode(myhtml_tree_node_t* node)
    {
        const myhtml_tag_id_t id = node->tag_id;
        switch (id) {
        case MyHTML_TAG__TEXT:
        case MyHTML_TAG__COMMENT: {
            const mycore_string_t* text = node->token ? &node->token->str : nullptr;
            return m_document.createStoredNodeFromUtf8(id == MyHTML_TAG__TEXT ? NodeKind::Text : NodeKind::Comment,
                text && text->data ? QByteArrayView(text->data, qsizetype(text->length)) : QByteArrayView());
        }
        case MyHTML_TAG__DOCTYPE:
            return m_document.createNode(NodeKind::Doctype, doctypeText(m_tree->doctype));
        case MyHTML_TAG__UNDEF:
        case MyHTML_TAG__END_OF_FILE:
            return nullptr;
        default:
            break;
        }
        DomElement* copy = m_document.createElement(tagInfo(id, node->ns));
        copyAttributes(node, *copy);
        return copy;
    }

    // The first of several attributes of one name wins, as the standard has it
    // (the parser keeps them all).
    void copyAttributes(myhtml_tree_node_t* node, DomElement& copy)
    {
        myhtml_tree_attr_t* attribute = node->token ? node->token->attr_first : nullptr;
        if (!attribute)
            return;
        std::size_t count = 0;
        for (myhtml_tree_attr_t* a = attribute; a; a = a->next)
            ++count;
        copy.attributes.reserve(m_document, count);
        // A hostile tag can carry a great many attributes: past a few, the
        // names already taken are looked up in a set.
        constexpr std::size_t kScanned = 16;
        QSet<QString> taken;
        for (; attribute; attribute = attribute->next) {
            QString name = attributeName(attribute);
            bool repeated = false;
            if (copy.attributes.size() < kScanned) {
                for (const Attribute& existing : copy.attributes)
                    repeated = repeated || existing.name == name;
            } else {
                if (taken.isEmpty())
                    for (const Attribute& existing : copy.attributes)
                        taken.insert(existing.name);
                repeated = taken.contains(name);
            }
            if (repeated)
                continue;
            if (!taken.isEmpty())
                taken.insert(name);
            const mycore_string_t& value = attribute->value;
            copy.attributes.append(m_document,
                { std::move(name),
                    m_document.storedTextFromUtf8(
                        value.data ? QByteArrayView(value.data, qsizetype(value.length)) : QByteArrayView()) });
        }
    }

    const TagInfo& tagInfo(myhtml_tag_id_t id, myhtml_namespace_t parserNs)
    {
        const Namespace ns = namespaceOf(parserNs);
        const std::size_t slot = std::size_t(id) * 3 + std::size_t(ns);
        if (slot >= m_known.size())
            m_known.resize(slot + 1 + m_known.size() / 2, nullptr);
        const TagInfo*& known = m_known[slot];
        if (!known) {
            std::size_t length = 0;
            const char* raw = myhtml_tag_name_by_id(m_tree, id, &length);
            QString name = fromUtf8(raw, length);
            // The parser's table spells SVG names case-adjusted (foreignObject);
            // elsewhere names are lower case whatever table they come from. A
            // NUL in a name is U+FFFD, as the tokenizer makes it.
            for (QChar& c : name)
                if (c >= u'A' && c <= u'Z' && ns != Namespace::Svg)
                    c = QChar(c.unicode() + 32);
                else if (c == QChar(0))
                    c = QChar::ReplacementCharacter;
            known = &m_document.tagInfo(ns, name);
        }
        return *known;
    }

    QString attributeName(myhtml_tree_attr_t* attribute)
    {
        const mycore_string_t& key = attribute->key;
        const QByteArrayView local = key.data ? QByteArrayView(key.data, qsizetype(key.length)) : QByteArrayView();
        const char* prefix = "";
        switch (attribute->ns) {
        case MyHTML_NAMESPACE_XLINK:
            prefix = "xlink:";
            break;
        case MyHTML_NAMESPACE_XML:
            prefix = "xml:";
            break;
        case MyHTML_NAMESPACE_XMLNS:
            prefix = local == "xmlns" ? "" : "xmlns:";
            break;
        default:
            break;
        }
        if (*prefix == 0) {
            // Looked up without copying the key.
            const QByteArray lookup = QByteArray::fromRawData(local.data(), local.size());
            auto found = m_attributeNames.constFind(lookup);
            if (found != m_attributeNames.cend())
                return *found;
            QString name = fromUtf8(local.data(), std::size_t(local.size()));
            m_attributeNames.insert(QByteArray(local.data(), local.size()), name);
            return name;
        }
        const QByteArray whole = QByteArray(prefix).append(local);
        auto found = m_attributeNames.constFind(whole);
        if (found != m_attributeNames.cend())
            return *found;
        QString name = fromUtf8(whole.constData(), std::size_t(whole.size()));
        m_attributeNames.insert(whole, name);
        return name;
    }

    DomDocument& m_document;
    myhtml_tree_t* m_tree;
    Deadline m_deadline;
    const RawTexts& m_rawTexts;
    // By tag id and namespace.
    std::vector<const TagInfo*> m_known;
    QHash<QByteArray, QString> m_attributeNames;
};

// The parser's tag to parse a fragment under; unknown names act as any
// ordinary element does.
myhtml_tag_id_t contextTag(myhtml_tree_t* tree, const DomElement& context)
{
    QByteArray name = context.info().localName.toUtf8();
    if (context.info().ns != Namespace::Svg)
        name = name.toLower();
    const myhtml_tag_id_t tag = myhtml_tag_id_by_name(tree, name.constData(), std::size_t(name.size()));
    if (tag == MyHTML_TAG__UNDEF)
        return context.info().ns == Namespace::Html ? myhtml_tag_id_t(MyHTML_TAG_DIV) : myhtml_tag_id_t(MyHTML_TAG_SVG);
    return tag;
}

// Whether a fragment's context is an HTML integration point by its
// attributes: a MathML annotation-xml that holds HTML.
bool contextTakesHtml(const DomElement* context)
{
    if (!context || context->info().ns != Namespace::MathMl || context->info().localName != u"annotation-xml")
        return false;
    const std::optional<QString> encoding = context->attribute(u"encoding");
    return encoding
        && (encoding->compare(u"text/html", Qt::CaseInsensitive) == 0
            || encoding->compare(u"application/xhtml+xml", Qt::CaseInsensitive) == 0);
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

// The tokenizer's states between a tag's name and its closing ">".
bool endsInsideTag(enum myhtml_tokenizer_state state)
{
    return state == MyHTML_TOKENIZER_STATE_TAG_NAME
        || (state >= MyHTML_TOKENIZER_STATE_BEFORE_ATTRIBUTE_NAME
            && state <= MyHTML_TOKENIZER_STATE_SELF_CLOSING_START_TAG);
}

// Where the tag that the parser is inside at the end of the markup starts:
// its "<", or the "<" of its "</". Nothing when the parser's record of the
// tag's name does not stand after one.
std::optional<qsizetype> unfinishedTagStart(const QByteArray& utf8, const myhtml_tree_t& tree)
{
    const myhtml_token_node_t* token = tree.current_token_node;
    if (!token || token->raw_begin < 1 || token->raw_begin > std::size_t(utf8.size()))
        return std::nullopt;
    const auto name = qsizetype(token->raw_begin);
    if (utf8[name - 1] == '<')
        return name - 1;
    if (name >= 2 && utf8[name - 1] == '/' && utf8[name - 2] == '<')
        return name - 2;
    return std::nullopt;
}

// The end of a piece of about `bytes` bytes from `start`, never inside a character.
std::size_t pieceEnd(const QByteArray& utf8, std::size_t start, std::size_t bytes)
{
    const std::size_t size = std::size_t(utf8.size());
    if (size - start <= bytes)
        return size;
    std::size_t end = start + bytes;
    while (end > start + 1 && (static_cast<unsigned char>(utf8[qsizetype(end)]) & 0xC0) == 0x80)
        --end;
    return end;
}

// The memory a parse takes grows with the markup's tags and characters: the
// parser's tokens and nodes take some 300 bytes for each tag, its texts a
// copy of the characters; the model's nodes some 80 bytes for each tag. The
// rooms made ready for them (HeapRoom) are a little smaller, so that they are
// taken up whole even on pages of few tags and the process never holds more
// memory than the parse would have taken anyway.
constexpr std::size_t kParserRoomPerTag = 256;
constexpr std::size_t kModelRoomPerTag = 64;

// The parser's rooms, one after another as the markup goes in: one room is
// at most HeapRoom::largestRoom(), and the next is made once the markup that
// the last one was made for has gone to the parser (the estimate is low, so
// the last room is taken up by then).
class ParserRooms
{
public:
    ParserRooms(std::size_t markupBytes, std::size_t tags)
        : m_markupBytes(markupBytes)
        , m_need(tags == 0 ? 0 : tags * kParserRoomPerTag + markupBytes)
    {
        next(0);
    }

    // Called between pieces, with the bytes of markup given so far.
    void next(std::size_t given)
    {
        if (m_made >= m_need || given < m_nextAt)
            return;
        const std::size_t bytes = std::min(m_need - m_made, HeapRoom::largestRoom());
        m_rooms.emplace_back(bytes);
        m_made += bytes;
        m_nextAt = std::size_t(double(m_markupBytes) * double(m_made) / double(m_need));
    }

private:
    std::size_t m_markupBytes;
    std::size_t m_need;
    std::size_t m_made = 0;
    std::size_t m_nextAt = 0;
    std::deque<HeapRoom> m_rooms;
};

// The tags that start in [begin, end) of markup that ends at `last`: a "<"
// and a letter, "/", "!" or "?" (a "<" before anything else is text, and a
// page of them would otherwise ask for rooms it never takes up).
std::size_t tagStarts(const char* begin, const char* end, const char* last)
{
    std::size_t found = 0;
    for (const char* at = begin; at < end;) {
        const auto* open = static_cast<const char*>(std::memchr(at, '<', std::size_t(end - at)));
        if (!open || open + 1 >= last)
            break;
        const char next = open[1];
        found += (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' || next == '!'
            || next == '?';
        at = open + 1;
    }
    return found;
}

// The number of tags in the markup, from evenly spread samples of it: the
// rooms need an estimate, not a count, and a count of the whole of a big page
// would cost a few milliseconds.
std::size_t estimatedTags(const QByteArray& utf8)
{
    constexpr std::size_t kSamples = 64;
    constexpr std::size_t kSampleBytes = 16 * 1024;
    const char* const data = utf8.constData();
    const std::size_t size = std::size_t(utf8.size());
    if (size <= kSamples * kSampleBytes)
        return tagStarts(data, data + size, data + size);
    const std::size_t stride = size / kSamples;
    std::size_t found = 0;
    for (std::size_t i = 0; i < kSamples; ++i)
        found += tagStarts(data + i * stride, data + i * stride + kSampleBytes, data + size);
    return found * (size / kSampleBytes) / kSamples;
}

// The size of the piece after one of `bytes` bytes that took `took`.
std::size_t nextPieceBytes(std::size_t bytes, std::chrono::steady_clock::duration took)
{
    const auto tookMicroseconds = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    if (tookMicroseconds <= 0)
        return std::min(bytes * 2, kLargestPieceBytes);
    const double scaled = double(bytes) * double(kPieceTime.count()) / double(tookMicroseconds);
    // Growing at most twofold: one quick piece says little about the next.
    return std::size_t(
        std::clamp(scaled, double(kSmallestPieceBytes), double(std::min(bytes * 2, kLargestPieceBytes))));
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
    return parseUtf8Markup(document, toUtf8(markup), context, into, deadline);
}

ParseStatus parseUtf8Markup(
    DomDocument& document, QByteArray utf8, const DomElement* context, DomNode& into, Deadline deadline)
{
    // Too small a page for a room to matter is not looked at.
    const std::size_t tags
        = std::size_t(utf8.size()) * kModelRoomPerTag < HeapRoom::smallestRoom() ? 0 : estimatedTags(utf8);
    const std::size_t markupBytes = std::size_t(utf8.size());
    ParserRooms parserRooms(markupBytes, tags);
    std::optional<HeapRoom> modelRoom;
    std::optional<ParserTree> parser;
    myhtml_tree_t* tree = nullptr;
    RawTexts rawTexts;
    {
        const myhtml_namespace_t contextNs = context ? parserNamespace(context->info().ns) : MyHTML_NAMESPACE_HTML;
        // Markup that ends inside a tag loses that tag, as the standard's
        // tokenizer drops it, and the document is ended as any other; this
        // parser would keep the tag, or its name as text, and stopping it
        // there skips the end (no body would be made). Such markup is parsed
        // again up to the tag's "<": once at most, since what comes before a
        // tag's start ends outside every tag.
        for (int parses = 0; parses < 2; ++parses) {
            parser.emplace(threadEngine());
            tree = parser->get();
            if (!tree)
                return ParseStatus::Failed;
            parser->setContextTakesHtml(contextTakesHtml(context));
            const myhtml_tag_id_t contextId = context ? contextTag(tree, *context) : myhtml_tag_id_t(MyHTML_TAG__UNDEF);
            std::size_t start = 0;
            std::size_t pieceBytes = kFirstPieceBytes;
            bool first = true;
            // The first piece sets up the parse, also for empty markup.
            while (first || start < std::size_t(utf8.size())) {
                const std::size_t end = pieceEnd(utf8, start, pieceBytes);
                const char* piece = utf8.constData() + start;
                // The parser finds the piece that holds a position by walking its
                // list of pieces from the first one given to it, for every token:
                // over many pieces that walk costs more than the parse. Any piece
                // may start the walk (it goes back as well as forward), and all
                // but the token in progress lie in the last piece or later.
                if (tree->incoming_buf)
                    tree->incoming_buf_first = tree->incoming_buf;
                const auto began = std::chrono::steady_clock::now();
                const mystatus_t status = first && context
                    ? myhtml_parse_chunk_fragment_single(tree, piece, end - start, contextId, contextNs)
                    : myhtml_parse_chunk_single(tree, piece, end - start);
                if (status != MyHTML_STATUS_OK)
                    return ParseStatus::Failed;
                first = false;
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline)
                    return ParseStatus::TimedOut;
                pieceBytes = nextPieceBytes(end - start, now - began);
                start = end;
                parserRooms.next(start);
            }
            if (!endsInsideTag(tree->state))
                break;
            const std::optional<qsizetype> cut = parses == 0 ? unfinishedTagStart(utf8, *tree) : std::nullopt;
            if (!cut) {
                // Not found where the parser says: at least the tag is dropped.
                tree->state = MyHTML_TOKENIZER_STATE_PARSE_ERROR_STOP;
                break;
            }
            utf8.truncate(*cut);
        }
        parser->parseEnding();
        if (myhtml_parse_chunk_end(tree) != MyHTML_STATUS_OK)
            return ParseStatus::Failed;
        parser->parseEnded();
        // Only decoded references make a parser's raw text differ, or, in a
        // fragment of raw text, an end tag the parser took for one.
        if (utf8.contains('&') || (tree->fragment && holdsRawText(tree->fragment) && utf8.contains("</")))
            rawTexts = rawTextsAsWritten(tree, utf8);
        // The tree holds copies of everything else it needs from the markup;
        // the UTF-8 copy goes before the model's tree is built beside it.
        utf8 = QByteArray();
    }
    modelRoom.emplace(tags * kModelRoomPerTag);

    TreeCopier copier(document, tree, deadline, rawTexts);
    // A fragment's nodes are the children of the html element the parser
    // puts them in.
    myhtml_tree_node_t* root = context ? myhtml_tree_get_node_html(tree) : myhtml_tree_get_document(tree);
    if (!root)
        return ParseStatus::Done;
    return copier.copyChildren(root, into) ? ParseStatus::Done : ParseStatus::TimedOut;
}

} // namespace nivaro::html
