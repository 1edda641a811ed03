/*
 * Takes a board page from raw bytes to a listing with its ads marked. rewriteBoard finds the kind
 * by address, decodes the bytes, parses them, lets PageIntegration apply the rule and hands the
 * resulting markup to markAds. Each step that fails returns early with its own result, so the body
 * and the ads are filled in only when the result is Shown.
 */
#include "digest/BoardRewrite.h"

#include "html/Document.h"
#include "integration/PageDecoding.h"
#include "integration/PageIntegration.h"
#include "integration/UnshownPageHost.h"

#include <QStringDecoder>
#include <QUrl>

namespace nivaro {

QString decodeBoardPage(QByteArrayView bytes, QByteArrayView contentType, const CodePage& codePage)
{
    // A byte order mark says it all.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    // The header first, as a browser does; then a meta tag near the top.
    for (const QByteArray& name :
        { charsetLabelIn(contentType), charsetLabelIn(bytes.first(qMin(bytes.size(), 2048))) }) {
        // An empty label, or one Qt has no decoder for, passes the choice on to the next source
        // and at last to the kind's code page.
        if (name.isEmpty())
            continue;
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder decoder(codePage.name().toLatin1().constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

RewrittenBoard rewriteBoard(const FetchedBoard& page, const SiteTable& sites, const BoardCodepages& codePages,
    std::chrono::milliseconds timeLimit, const QSet<QString>& seen)
{
    // The result starts as NotABoard, which is what an address of no known kind returns.
    RewrittenBoard board;
    board.kind = sites.recognise(page.address);
    if (!board.kind)
        return board;
    const QString text = decodeBoardPage(page.bytes, page.contentType, codePages.codePage(*board.kind));

    html::ParseResult parsed = html::Document::parse(text, { timeLimit });
    if (!parsed.document) {
        board.result = RewrittenBoard::Result::TooSlow;
        return board;
    }
    html::Document& document = *parsed.document;
    document.setAddress(page.address);

    UnshownPageHost host(page.caption);
    PageIntegration integration(host, sites, BodyWrite::ResultOnly);
    const IntegrationOutcome outcome = integration.IntegratePage(document);
    if (outcome.status != IntegrationOutcome::Status::Rewritten) {
        // The error page, or a page with an empty body.
        board.result = outcome.status == IntegrationOutcome::Status::EmptyMarkup ? RewrittenBoard::Result::KeptNothing
                                                                                 : RewrittenBoard::Result::NotABoard;
        return board;
    }
    // The body is dereferenced below, so a rewritten outcome without one has to end here.
    if (!outcome.body) {
        board.result = RewrittenBoard::Result::KeptNothing;
        return board;
    }
    board.heading = outcome.heading;

    MarkOptions options;
    // Capturing by reference is enough: the options live only in this call, and so does the use
    // markAds makes of them.
    options.seen = [&seen](const QString& print) { return seen.contains(print); };
    options.base = QUrl(page.address);
    // The marking gets the full limit again, not what the first parse left of it: with 5 s,
    // parsing and marking may take up to about 10 s together.
    options.timeLimit = timeLimit;
    MarkedBody marked = markAds(*board.kind, outcome.body->markup, options);
    if (!marked.parsed) {
        board.result = RewrittenBoard::Result::TooSlow;
        return board;
    }
    // A page with ads has kept something; only one without needs the look
    // at its text (a parse of its own).
    if (marked.ads.isEmpty() && ruleKeptNothing(outcome)) {
        board.result = RewrittenBoard::Result::KeptNothing;
        return board;
    }
    // The attributes travel beside the markup because the digest page reads the board's text
    // colour from them.
    board.body = PageBody { std::move(marked.markup), outcome.body->attributes };
    board.ads = std::move(marked.ads);
    board.result = RewrittenBoard::Result::Shown;
    return board;
}

} // namespace nivaro
