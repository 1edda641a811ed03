// nivaro-tree-cases DIR [FILE-PART]: builds the trees of the tree-construction
// cases in DIR (html5lib's .dat format: #data, #errors, #document-fragment,
// #script-off, #document) with the document model and counts those that come
// out as the case's #document says, by file; with FILE-PART, also shows each
// differing case of the files whose name holds it. The cases are not part of
// the project: they are fetched to measure.
//
// As the counts that have been reported were made: scripting on (cases for
// scripting off are left out and counted), a doctype by its name alone, a
// fragment parsed by setting the inner markup of a context element made by
// parsing a small page around it, adjacent texts as one.

#include "html/Document.h"
#include "html/DomDocument.h"
#include "html/DomElement.h"
#include "html/DomNode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>

using namespace nivaro::html;

namespace {

struct Case
{
    QString data;
    QString context; // "td", "svg path"; empty for a document
    bool scriptOff = false;
    QString document; // the expected tree
};

QList<Case> readCases(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(u'\n');
    QList<Case> cases;
    for (qsizetype i = 0; i < lines.size();) {
        if (lines[i] != u"#data") {
            ++i;
            continue;
        }
        Case c;
        QStringList data;
        for (++i; i < lines.size() && lines[i] != u"#errors"; ++i)
            data << lines[i];
        for (; i < lines.size() && lines[i] != u"#document"; ++i) {
            if (lines[i] == u"#document-fragment" && i + 1 < lines.size())
                c.context = lines[i + 1];
            c.scriptOff = c.scriptOff || lines[i] == u"#script-off";
        }
        QStringList expected;
        for (++i; i < lines.size() && lines[i] != u"#data"; ++i)
            expected << lines[i];
        while (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        for (QString& line : expected) {
            // The doctype by its name.
            const qsizetype at = line.indexOf(u"<!DOCTYPE ");
            const qsizetype blank = at < 0 ? -1 : line.indexOf(u' ', at + 10);
            if (blank > 0 && line.endsWith(u'>'))
                line = line.left(blank) + u'>';
        }
        c.data = data.join(u'\n');
        c.document = expected.join(u'\n');
        cases.append(c);
    }
    return cases;
}

QString prefixOf(Namespace ns)
{
    switch (ns) {
    case Namespace::Svg:
        return QStringLiteral("svg ");
    case Namespace::MathMl:
        return QStringLiteral("math ");
    case Namespace::Html:
        break;
    }
    return {};
}

// The case format's tree: "| " and two blanks a level, attributes sorted
// below their element, a template's children under its "content".
void writeTree(const DomNode& parent, int depth, QStringList& out)
{
    const QString indent = QStringLiteral("| ") + QString(2 * depth, u' ');
    QString text;
    bool inText = false;
    const auto endText = [&] {
        if (inText)
            out << indent + u'"' + text + u'"';
        inText = false;
        text.clear();
    };
    for (const DomNode* node = parent.firstChild; node; node = node->nextSibling) {
        if (node->kind() == NodeKind::Text) {
            text += node->characters();
            inText = true;
            continue;
        }
        endText();
        if (node->kind() == NodeKind::Comment) {
            out << indent + QStringLiteral("<!-- ") + node->characters() + QStringLiteral(" -->");
        } else if (node->kind() == NodeKind::Doctype) {
            out << indent + QStringLiteral("<!DOCTYPE ") + node->characters().section(u' ', 0, 0) + u'>';
        } else if (node->kind() == NodeKind::Element) {
            const auto* element = static_cast<const DomElement*>(node);
            const Namespace ns = element->info().ns;
            const QString name
                = ns == Namespace::Html ? element->info().localName.toLower() : element->info().localName;
            out << indent + u'<' + prefixOf(ns) + name + u'>';
            QStringList attributes;
            for (const Attribute& attribute : element->attributes) {
                QString shown = attribute.name;
                // A foreign element's namespaced attributes: "xlink href".
                for (const QStringView prefix : { u"xlink:", u"xml:", u"xmlns:" })
                    if (ns != Namespace::Html && shown.startsWith(prefix)) {
                        shown = prefix.chopped(1).toString() + u' ' + shown.mid(prefix.size());
                        break;
                    }
                attributes << QStringLiteral("| ") + QString(2 * depth + 2, u' ') + shown + QStringLiteral("=\"")
                        + attribute.value + u'"';
            }
            std::sort(attributes.begin(), attributes.end());
            out << attributes;
            if (ns == Namespace::Html && name == u"template") {
                out << QStringLiteral("| ") + QString(2 * depth + 2, u' ') + QStringLiteral("content");
                writeTree(*node, depth + 2, out);
            } else {
                writeTree(*node, depth + 1, out);
            }
        }
    }
    endText();
}

// A small page with the context element, id "ctx", where the parser puts it.
QString pageAround(const QString& context)
{
    if (context.startsWith(u"svg ") || context.startsWith(u"math ")) {
        const QString root = context.section(u' ', 0, 0);
        const QString tag = context.section(u' ', 1);
        if (tag == root)
            return QStringLiteral("<%1 id=ctx></%1>").arg(root);
        return QStringLiteral("<%1><%2 id=ctx></%2></%1>").arg(root, tag);
    }
    if (context == u"html" || context == u"head" || context == u"body")
        return QStringLiteral("<%1 id=ctx>").arg(context);
    if (context == u"frameset")
        return QStringLiteral("<frameset id=ctx></frameset>");
    if (context == u"td" || context == u"th")
        return QStringLiteral("<table><tr><%1 id=ctx></table>").arg(context);
    if (context == u"tr" || context == u"tbody" || context == u"thead" || context == u"tfoot" || context == u"caption"
        || context == u"colgroup")
        return QStringLiteral("<table><%1 id=ctx></table>").arg(context);
    if (context == u"table")
        return QStringLiteral("<table id=ctx></table>");
    if (context == u"plaintext")
        return QStringLiteral("<plaintext id=ctx>");
    return QStringLiteral("<div><%1 id=ctx></%1></div>").arg(context);
}

Element* contextElement(Document& document)
{
    ElementList& all = document.all();
    for (int i = 0; i < all.length(); ++i)
        if (all.item(i)->attribute(u"id") == u"ctx")
            return all.item(i);
    return nullptr;
}

// The tree the model builds for a case; empty when it builds none.
QString treeOf(const Case& c)
{
    QStringList out;
    if (c.context.isEmpty()) {
        ParseResult parsed = Document::parse(c.data);
        if (!parsed.document)
            return {};
        writeTree(static_cast<DomDocument&>(*parsed.document).root(), 0, out);
        return out.join(u'\n');
    }
    ParseResult page = Document::parse(pageAround(c.context));
    Element* context = page.document ? contextElement(*page.document) : nullptr;
    if (!context || !context->setInnerHTML(c.data))
        return {};
    writeTree(*static_cast<DomElement*>(context), 0, out);
    return out.join(u'\n');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: nivaro-tree-cases DIR [FILE-PART]\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QString shown = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    int all = 0;
    int equal = 0;
    int scriptOff = 0;
    for (const QString& name : dir.entryList({ QStringLiteral("*.dat") }, QDir::Files, QDir::Name)) {
        int fileAll = 0;
        int fileEqual = 0;
        for (const Case& c : readCases(dir.filePath(name))) {
            if (c.scriptOff) {
                ++scriptOff;
                continue;
            }
            ++fileAll;
            const QString tree = treeOf(c);
            if (tree == c.document) {
                ++fileEqual;
                continue;
            }
            if (!shown.isEmpty() && name.contains(shown))
                std::printf("=== %s %s\n%s\n--- the case's tree\n%s\n--- the model's\n%s\n", qPrintable(name),
                    qPrintable(c.context), qPrintable(c.data), qPrintable(c.document), qPrintable(tree));
        }
        all += fileAll;
        equal += fileEqual;
        if (fileEqual != fileAll)
            std::printf("%s: %d of %d\n", qPrintable(name), fileEqual, fileAll);
    }
    std::printf("%d of %d cases equal; %d for scripting off left out\n", equal, all, scriptOff);
    return 0;
}
