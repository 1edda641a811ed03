/*
 * Keeps the two bodies of one load and switches the shown page between them. The rule's outcome
 * and the original body may arrive in either order; whichever comes second completes the pair and
 * offers the switch. A new load drops all that was kept, and reports carrying another generation
 * are ignored.
 */
#include "integration/PageVersions.h"

#include <algorithm>

namespace nivaro {

QList<BodyAttribute> withAttributesSet(QList<BodyAttribute> attributes, const QList<BodyAttribute>& set)
{
    // With BGCOLOR=white and text=black held, setting bgcolor=#669999 and then vlink=#003333 gives
    // BGCOLOR=#669999, text=black, vlink=#003333: a name found keeps its place and spelling.
    for (const BodyAttribute& attribute : set) {
        // HTML attribute names are matched without regard to letter case.
        auto found = std::find_if(attributes.begin(), attributes.end(),
            [&](const BodyAttribute& a) { return a.name.compare(attribute.name, Qt::CaseInsensitive) == 0; });
        if (found != attributes.end())
            found->value = attribute.value;
        else
            attributes.append(attribute);
    }
    return attributes;
}

QString keptNothingNotice()
{
    return QStringLiteral("На странице не найден список объявлений — можно показать исходную страницу.");
}

QString originalShownNotice()
{
    return QStringLiteral("Показана исходная страница; чтобы вернуть переписанную, нажмите кнопку ещё раз.");
}

PageVersions::PageVersions(BodyWriter writer, QObject* parent)
    : QObject(parent)
    , m_writer(std::move(writer))
{ }

void PageVersions::loadStarted(quint64 generation)
{
    // Read before the resets below, which would make it false every time.
    const bool wasOffered = available() || m_showingOriginal || m_keptNothing;
    m_generation = generation;
    m_outcome.reset();
    m_original.reset();
    m_rewritten.reset();
    m_showingOriginal = false;
    m_keptNothing = false;
    if (wasOffered)
        Q_EMIT changed();
}

void PageVersions::integrated(quint64 generation, const IntegrationOutcome& outcome)
{
    // Only the load's own rewrite counts, once; the later hand-offs of the
    // same load report AlreadyIntegrated and change nothing.
    if (generation != m_generation || m_outcome || outcome.status != IntegrationOutcome::Status::Rewritten
        || !outcome.body)
        return;
    m_outcome = outcome;
    becomeAvailable();
}

void PageVersions::originalRead(quint64 generation, const PageBody& original)
{
    if (generation != m_generation || m_original)
        return;
    m_original = original;
    becomeAvailable();
}

void PageVersions::becomeAvailable()
{
    // Called after either report; the last test lets the rewritten look be built only once per
    // load.
    if (!m_outcome || !m_original || m_rewritten)
        return;
    // The rule's attributes were set on the body as the board sent it.
    m_rewritten
        = PageBody { m_outcome->body->markup, withAttributesSet(m_original->attributes, m_outcome->body->attributes) };
    // Taken over only now, so that ruleKeptNothing() does not turn true before there is an
    // original to switch to.
    m_keptNothing = m_outcome->keptNothing;
    Q_EMIT changed();
    if (m_keptNothing)
        Q_EMIT notice(shownNotice());
}

void PageVersions::showOriginal(bool original)
{
    if (!available() || original == m_showingOriginal)
        return;
    // Changed before the writer and the signals run, so that whoever they reach already reads the
    // new look.
    m_showingOriginal = original;
    if (m_writer)
        m_writer(m_generation, original ? *m_original : *m_rewritten);
    Q_EMIT changed();
    Q_EMIT notice(shownNotice());
}

QString PageVersions::shownNotice() const
{
    if (m_showingOriginal)
        return originalShownNotice();
    if (available() && m_keptNothing)
        return keptNothingNotice();
    return QString();
}

} // namespace nivaro
