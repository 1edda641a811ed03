/*
 * Carries one rule's work on a page and records its result. Attribute steps change the document's
 * body at once and are also listed in order; markup is recorded by writeBody, which parses it into
 * the body only when asked to. The window later gets both records together from writtenBody.
 */
#include "integration/RuleContext.h"

#include "integration/PageTemplates.h"

namespace nivaro {

RuleContext::RuleContext(html::Document& document, const QString& pageMarkup, IntegrationHost& host,
    const SiteTable& sites, BodyWrite bodyWrite)
    : newMarkup(pageMarkup)
    , m_document(document)
    , m_pageMarkup(pageMarkup)
    , m_host(host)
    , m_sites(sites)
    , m_bodyWrite(bodyWrite)
{ }

RuleContext::RuleContext(html::Document& document, IntegrationHost& host, const SiteTable& sites, BodyWrite bodyWrite)
    : m_document(document)
    , m_host(host)
    , m_sites(sites)
    , m_bodyWrite(bodyWrite)
{ }

const QString& RuleContext::pageMarkup() const
{
    // Filled on the first call and then kept, so later changes to the tree do not show here;
    // bodyMarkup() serialises afresh each time.
    if (!m_pageMarkup) {
        const html::Element* body = m_document.body();
        m_pageMarkup = body ? body->innerHTML(html::AttributeStyle::Unquoted) : QString();
    }
    return *m_pageMarkup;
}

QString RuleContext::withRoomForPage(const QString& heading) const
{
    // A little more than the page, for the wrap pieces and attributes a rule
    // adds; a page not serialised is not serialised for this.
    constexpr qsizetype Spare = 4096;
    QString markup;
    // A heading of 100 characters before a page of 20000 reserves 24196; with no page markup kept,
    // 4196.
    markup.reserve(heading.size() + (m_pageMarkup ? m_pageMarkup->size() : 0) + Spare);
    markup += heading;
    return markup;
}

void RuleContext::startMarkup(const QString& heading)
{
    newMarkup = withRoomForPage(heading);
}

QString RuleContext::captionHeader()
{
    m_heading = nivaro::captionHeader(selectedBoardCaption());
    return m_heading;
}

QString RuleContext::equipmentBoardHeader()
{
    m_heading = nivaro::equipmentBoardHeader(selectedBoardCaption(), m_sites.baseAddress(SiteKind::EquipmentBoard));
    return m_heading;
}

void RuleContext::setLinkColours()
{
    setBodyAttribute(QStringLiteral("bgcolor"), QStringLiteral("#669999"));
    setBodyAttribute(QStringLiteral("vlink"), QStringLiteral("#003333"));
    setBodyAttribute(QStringLiteral("alink"), QStringLiteral("#003333"));
}

void RuleContext::setTextColour(const QString& colour)
{
    setBodyAttribute(QStringLiteral("text"), colour);
}

void RuleContext::clearBackgroundImage()
{
    setBodyAttribute(QStringLiteral("background"), QString());
}

void RuleContext::setForegroundColour(const QString& colour)
{
    // Without a body there is nothing to colour: the step fails.
    if (!m_document.body())
        return;
    // Set through the document, so the matching body attribute is recorded by hand for the outcome
    // to carry it.
    m_document.setFgColor(colour);
    m_bodyAttributes.append({ QStringLiteral("text"), colour });
}

void RuleContext::setBodyAttribute(const QString& name, const QString& value)
{
    html::Element* body = m_document.body();
    if (!body)
        return;
    body->setAttribute(name, value);
    // A name set twice is listed twice; applied in order, the later value wins.
    m_bodyAttributes.append({ name, value });
}

std::optional<PageBody> RuleContext::writtenBody() const
{
    // Attributes alone do not count: a rule that set colours but wrote no markup has no written
    // body.
    if (!m_written)
        return std::nullopt;
    return PageBody { *m_written, m_bodyAttributes };
}

std::optional<QString> RuleContext::bodyMarkup() const
{
    const html::Element* body = m_document.body();
    if (!body)
        return std::nullopt;
    return body->innerHTML(html::AttributeStyle::Unquoted);
}

std::optional<QString> RuleContext::captionHeaderAndBodyMarkup()
{
    const html::Element* body = m_document.body();
    if (!body)
        return std::nullopt;
    // The body is serialised into room made for it, so the page-sized string
    // is written once.
    QString markup = withRoomForPage(captionHeader());
    body->appendInnerHTML(markup, html::AttributeStyle::Unquoted);
    return markup;
}

void RuleContext::writeBody(const QString& markup)
{
    html::Element* body = m_document.body();
    if (!body)
        return;
    // With ResultOnly the parse is skipped and the body keeps its old content. A failed parse
    // leaves the record of an earlier write as it was.
    if (m_bodyWrite == BodyWrite::IntoDocument && !body->setInnerHTML(markup))
        return;
    m_written = markup;
    // Judged anew at each write, so markup that does not begin with the last heading built clears
    // the one noted before.
    m_writtenHeading = !m_heading.isEmpty() && markup.startsWith(m_heading) ? m_heading : QString();
}

qsizetype RuleContext::collectLimit() const
{
    constexpr qsizetype Floor = 1 << 20;
    // A page of 50000 characters gives 1048576 + 200000 = 1248576. The call serialises the page if
    // that has not been done yet.
    return Floor + 4 * pageMarkup().size();
}

} // namespace nivaro
