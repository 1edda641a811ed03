// nivaro-integrate --address=URL [--caption=TEXT] [--settings=FILE] [--kind] [PAGE]
//
// Rewrites a saved board page as the program's window does and prints the
// whole document (UTF-8) to standard output; with --kind, prints only the name
// of the site kind that the address belongs to.

#include "catalogue/SiteTable.h"
#include "html/Document.h"
#include "integration/PageDecoding.h"
#include "integration/PageIntegration.h"
#include "integration/PrintedDocument.h"
#include "integration/UnshownPageHost.h"
#include "platform/CommandLineHelp.h"
#include "platform/HeapPolicy.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringEncoder>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace nivaro;

namespace {

void printError(const QString& text)
{
    std::fprintf(stderr, "nivaro-integrate: %s\n", text.toLocal8Bit().constData());
}

// In pieces, so that a page is not held once more in UTF-8 beside its text.
void printOut(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf8);
    constexpr qsizetype Piece = 1 << 16;
    for (qsizetype at = 0; at < text.size(); at += Piece) {
        const QByteArray bytes = encoder.encode(QStringView(text).mid(at, Piece));
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    }
}

bool isWellFormedAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

enum class MetaTags { All, BeforeBody };

// The output is UTF-8 whatever the page was saved in; its meta tags say so.
// Where the body is printed as the rule wrote it, the document's own body is
// not printed, and only the tags before it need a look (the parser puts
// every element after the body into it).
void declareUtf8(html::Document& document, MetaTags which)
{
    const html::Element* body = document.body();
    html::ElementList& elements = document.all();
    for (int i = 0; i < elements.length(); ++i) {
        html::Element* meta = elements.item(i);
        if (which == MetaTags::BeforeBody && meta == body)
            return;
        if (!meta || meta->tagName() != u"META")
            continue;
        if (meta->attribute(u"charset"))
            meta->setAttribute(u"charset", QStringLiteral("utf-8"));
        const std::optional<QString> equiv = meta->attribute(u"http-equiv");
        if (equiv && equiv->compare(u"content-type", Qt::CaseInsensitive) == 0)
            meta->setAttribute(u"content", QStringLiteral("text/html; charset=utf-8"));
    }
}

[[nodiscard]] bool readPage(const QString& path, QByteArray* bytes, QString* error)
{
    QFile file;
    const bool opened = path.isEmpty() ? file.open(stdin, QIODevice::ReadOnly)
                                       : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        *error = QStringLiteral("cannot read %1: %2")
                     .arg(path.isEmpty() ? QStringLiteral("standard input") : path, file.errorString());
        return false;
    }
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

[[nodiscard]] bool loadSites(const QString& path, SiteTable* sites, QString* error)
{
    if (path.isEmpty()) {
        *sites = SiteTable::defaults();
        return true;
    }
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        *error = QStringLiteral("cannot read settings file %1").arg(path);
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        *error = QStringLiteral("settings file %1 is not in INI format").arg(path);
        return false;
    }
    QStringList problems;
    *sites = SiteTable::fromSettings(settings, &problems);
    for (const QString& problem : problems)
        printError(problem);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    nivaro::tuneHeapForLargePages();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nivaro-integrate"));

    const QCommandLineOption addressOption(
        QStringLiteral("address"), QStringLiteral("the page's address (required)"), QStringLiteral("URL"));
    const QCommandLineOption captionOption(
        QStringLiteral("caption"), QStringLiteral("caption of the selected board"), QStringLiteral("TEXT"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
        QStringLiteral("program settings (INI) with the site base addresses in group [Sites]"), QStringLiteral("FILE"));
    const QCommandLineOption kindOption(
        QStringLiteral("kind"), QStringLiteral("print only the name of the site kind that the address belongs to"));
    const CommandLineHelp help {
        QStringLiteral("nivaro-integrate"),
        { QStringLiteral("--address=URL [OPTION]... [PAGE]") },
        QStringLiteral("Rewrite a saved board page (PAGE, or standard input) as Nivaro shows it\n"
                       "and print the whole document, in UTF-8, on standard output."),
        { addressOption, captionOption, settingsOption, kindOption },
        {},
        {
            { 0, QStringLiteral("OK (also when the address belongs to no site kind)") },
            { 1, QStringLiteral("the address, the page or the settings file cannot be used") },
            { WrongCommandLine, QStringLiteral("the command line is wrong") },
        },
    };
    QCommandLineParser parser;
    if (const std::optional<int> status = parseCommandLine(parser, app.arguments(), help))
        return *status;

    if (!parser.isSet(addressOption))
        return complainAboutCommandLine(help, QStringLiteral("--address URL is required"));
    const QString address = parser.value(addressOption);
    if (!isWellFormedAddress(address)) {
        printError(QStringLiteral("malformed address: %1").arg(address));
        return 1;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return complainAboutCommandLine(help, QStringLiteral("one page at most"));

    QString error;
    SiteTable sites;
    if (!loadSites(parser.value(settingsOption), &sites, &error)) {
        printError(error);
        return 1;
    }

    if (parser.isSet(kindOption)) {
        if (const std::optional<SiteKind> kind = sites.recognise(address))
            printOut(siteKindName(*kind) + u'\n');
        return 0;
    }

    QByteArray bytes;
    if (!readPage(positional.value(0), &bytes, &error)) {
        printError(error);
        return 1;
    }
    html::ParseResult parsed;
    if (const qsizetype start = utf8TextStart(bytes); start >= 0) {
        // Already the text the parser reads: handed over, with no UTF-16 copy.
        bytes.remove(0, start);
        parsed = html::Document::parseUtf8(std::move(bytes));
    } else {
        const QString text = decodePage(std::exchange(bytes, QByteArray()));
        parsed = html::Document::parse(text);
    }
    if (!parsed.document) {
        printError(QStringLiteral("the page could not be parsed"));
        return 1;
    }
    html::Document& document = *parsed.document;
    document.setAddress(address);

    UnshownPageHost host(parser.value(captionOption));
    PageIntegration integration(host, sites, BodyWrite::ResultOnly);
    const IntegrationOutcome outcome = integration.IntegratePage(document);
    if (host.loadFailed())
        printError(QStringLiteral("the page is the browser's error page (%1); left as it is").arg(host.splashText()));

    // The body is printed as the rule wrote it, which is what the window
    // writes to the shown page; the rest of the document as the model holds it.
    if (!outcome.body || !document.body()) {
        declareUtf8(document, MetaTags::All);
        printOut(document.outerHTML(html::AttributeStyle::Unquoted));
        return 0;
    }
    declareUtf8(document, MetaTags::BeforeBody);
    const std::optional<DocumentAroundBody> around = documentAroundBody(document, outcome.body->markup);
    if (!around) {
        printError(QStringLiteral("the rewritten body could not be placed in the document"));
        return 1;
    }
    printOut(around->before);
    printOut(outcome.body->markup);
    printOut(around->after);
    // The page's model and texts are not taken apart one by one: the
    // process's end gives all of that back at once.
    std::fflush(stdout);
    std::_Exit(std::ferror(stdout) ? 1 : 0);
}
