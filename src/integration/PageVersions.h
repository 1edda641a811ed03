#pragma once

#include "integration/IntegrationOutcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace nivaro {

// `attributes` once each of `set` has been set on them in turn, as the
// browser's setAttribute does: a name already there takes the new value in
// its place, a new name goes at the end.
QList<BodyAttribute> withAttributesSet(QList<BodyAttribute> attributes, const QList<BodyAttribute>& set);

// The two looks of the page shown for one load: the body as the board sent
// it (as the write-back found it, just before replacing it) and the body as
// its rule rewrote it. The window switches between them without loading the
// page again; both go through the same write-back as the rewrite itself.
//
// The switch is offered once both looks of the current load are known: a
// page of no known kind, or one whose rewrite wrote no body, has only one.
class PageVersions : public QObject
{
    Q_OBJECT
public:
    // Writes `body` as the shown page's body for the load `generation`: its
    // markup, and exactly its attributes (others are removed).
    using BodyWriter = std::function<void(quint64 generation, const PageBody& body)>;

    explicit PageVersions(BodyWriter writer, QObject* parent = nullptr);

    // A new load: what was kept of the last one goes; the rewritten look
    // will be the one shown.
    void loadStarted(quint64 generation);
    // What IntegratePage did with the page of `generation`.
    void integrated(quint64 generation, const IntegrationOutcome& outcome);
    // The body of `generation` as the write-back found it.
    void originalRead(quint64 generation, const PageBody& original);

    quint64 generation() const { return m_generation; }
    // Both looks of the current load are known.
    bool available() const { return m_original && m_rewritten; }
    bool showingOriginal() const { return m_showingOriginal; }
    // The rule kept nothing of the page but its heading.
    bool ruleKeptNothing() const { return m_keptNothing; }
    const std::optional<PageBody>& original() const { return m_original; }
    const std::optional<PageBody>& rewritten() const { return m_rewritten; }

    // Shows the page as the board sent it (true) or as rewritten (false).
    // Nothing happens unless both looks are known, or when that look is
    // already shown.
    void showOriginal(bool original);

    // The status bar's text for the look shown now: that the original is
    // shown and how to go back, or, on the rewritten look of a page whose
    // rule kept nothing, that the original can be shown. Empty when the page's
    // own line (its board's kind) says what is needed.
    QString shownNotice() const;

Q_SIGNALS:
    // available(), showingOriginal() or ruleKeptNothing() changed.
    void changed();
    // shownNotice(), when the switch has just been offered for a page whose
    // rule kept nothing, and after every switch (then possibly empty).
    void notice(const QString& text);

private:
    void becomeAvailable();

    BodyWriter m_writer;
    quint64 m_generation = 0;
    // The rule's own writing: the body's attributes are known only once the
    // original has been read.
    std::optional<IntegrationOutcome> m_outcome;
    std::optional<PageBody> m_original;
    std::optional<PageBody> m_rewritten;
    bool m_showingOriginal = false;
    bool m_keptNothing = false;
};

// The status bar's words for a page whose rule kept nothing of it.
QString keptNothingNotice();
// The status bar's words while the page is shown as the board sent it.
QString originalShownNotice();

} // namespace nivaro
