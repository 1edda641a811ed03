#include "integration/IntegrationOutcome.h"

#include "html/Document.h"

namespace nivaro {

QString tablesCutNotice()
{
    return QStringLiteral("Страница слишком велика: показаны не все её таблицы.");
}

bool ruleKeptNothing(const IntegrationOutcome& outcome)
{
    if (outcome.status != IntegrationOutcome::Status::Rewritten || !outcome.bodyMarkup)
        return false;
    QStringView kept = *outcome.bodyMarkup;
    if (!outcome.heading.isEmpty() && kept.startsWith(outcome.heading))
        kept = kept.mid(outcome.heading.size());
    // The text as the browser would show it comes from parsing what is left
    // as a body: markup alone (empty cells, images, line breaks) is no text,
    // character references ("&nbsp") are.
    QString page = QStringLiteral("<!DOCTYPE html><html><head></head><body>");
    page += kept;
    page += QStringLiteral("</body></html>");
    // This runs on the interface thread: a body so large that it cannot be
    // parsed within a second holds something.
    const html::ParseResult parsed = html::Document::parse(page, { std::chrono::milliseconds(1000) });
    if (!parsed.document || !parsed.document->body())
        return false;
    const QString text = parsed.document->body()->textContent();
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace nivaro
