#include "loading/PagePreview.h"

#include "catalogue/BoardSelection.h"
#include "html/Document.h"
#include "integration/BodyWriteScript.h"
#include "integration/PageIntegration.h"
#include "integration/UnshownPageHost.h"
#include "loading/PageLoader.h"
#include "platform/Log.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace nivaro {

namespace {

// A document's navigation begins a little before the window hears that its
// load began; one that began longer before is the page before.
constexpr std::chrono::milliseconds DocumentStartSlack { 250 };

// The elements of the document's head that shape the look of its body: its
// base, its style elements and the style sheets it links, written out again.
// Scripts stay out: the preview runs none of the page's.
QString headForLook(html::Document& document)
{
    QString head;
    html::ElementList& all = document.all();
    const html::Element* body = document.body();
    for (int i = 0; i < all.length(); ++i) {
        html::Element* element = all.item(i);
        if (element == body)
            break;
        const QString tag = element->tagName();
        if (tag == u"STYLE") {
            head += QStringLiteral("<style>") + element->innerHTML(html::AttributeStyle::Standard)
                + QStringLiteral("</style>");
        } else if (tag == u"LINK" || tag == u"BASE") {
            const QString href = element->attribute(u"href").value_or(QString());
            if (href.isEmpty())
                continue;
            if (tag == u"LINK") {
                const QString rel = element->attribute(u"rel").value_or(QString());
                if (!rel.contains(QStringLiteral("stylesheet"), Qt::CaseInsensitive))
                    continue;
            }
            // The values go in as text, never as markup.
            head += (tag == u"LINK" ? QStringLiteral("<link rel=\"stylesheet\" href=\"")
                                    : QStringLiteral("<base href=\""))
                + href.toHtmlEscaped() + QStringLiteral("\"");
            if (const std::optional<QString> media = element->attribute(u"media"); media && tag == u"LINK")
                head += QStringLiteral(" media=\"") + media->toHtmlEscaped() + QStringLiteral("\"");
            head += QStringLiteral(">");
        }
    }
    return head;
}

// The body attributes that shape the look.
QList<BodyAttribute> bodyLook(html::Document& document)
{
    static const QStringList names { QStringLiteral("bgcolor"), QStringLiteral("text"), QStringLiteral("link"),
        QStringLiteral("vlink"), QStringLiteral("alink"), QStringLiteral("background"), QStringLiteral("style"),
        QStringLiteral("class"), QStringLiteral("leftmargin"), QStringLiteral("topmargin"),
        QStringLiteral("marginwidth"), QStringLiteral("marginheight") };
    QList<BodyAttribute> look;
    if (const html::Element* body = document.body())
        for (const QString& name : names)
            if (const std::optional<QString> value = body->attribute(name))
                look.append({ name, *value });
    return look;
}

} // namespace

PagePreview::PagePreview(
    PageLoader& loader, const BoardSelection& boards, SiteTable sites, PrefixReader reader, QObject* parent)
    : QObject(parent)
    , m_loader(loader)
    , m_boards(boards)
    , m_sites(std::move(sites))
    , m_reader(std::move(reader))
{
    connect(&m_loader, &PageLoader::stillLoading, this, &PagePreview::look);
    connect(&m_firstLooks, &QTimer::timeout, this, [this] {
        m_firstLooks.setInterval(FirstLooks);
        if (m_loader.downloading())
            look(m_loader.generation());
        else
            m_firstLooks.stop();
    });
    connect(&m_loader, &PageLoader::loadingChanged, this, [this](bool loading) {
        if (loading && m_enabled)
            m_firstLooks.start(FirstLookAfter);
        else
            m_firstLooks.stop();
    });
    connect(&m_loader, &PageLoader::pageArrived, this, [this](quint64 generation) {
        if (generation != m_generation)
            return;
        m_ended = true;
        m_lastMarkup.clear();
        m_firstLooks.stop();
        if (m_cancel)
            *m_cancel = true;
    });
}

PagePreview::~PagePreview()
{
    if (m_cancel)
        *m_cancel = true;
}

std::optional<PreviewPage> PagePreview::rewritePrefix(const Prefix& prefix, const SiteTable& sites,
    const QString& caption, const AdCounter& counter, std::chrono::milliseconds limit, bool* timedOut)
{
    const std::optional<SiteKind> kind = sites.recognise(prefix.address);
    if (!kind || prefix.markup.isEmpty())
        return std::nullopt;
    html::ParseResult parsed = html::Document::parse(prefix.markup, { limit });
    if (timedOut)
        *timedOut = parsed.timedOut;
    if (!parsed.document)
        return std::nullopt;
    parsed.document->setAddress(prefix.address);
    PreviewPage page;
    page.address = prefix.address;
    page.quirks = prefix.quirks;
    page.head = headForLook(*parsed.document);
    page.pageBodyAttributes = bodyLook(*parsed.document);
    // A host of its own: the rule's requests of the window (stop the load,
    // a notice) are not the preview's to carry out.
    UnshownPageHost host(caption);
    PageIntegration integration(host, sites, BodyWrite::ResultOnly);
    IntegrationOutcome outcome = integration.IntegratePage(*parsed.document);
    if (outcome.status != IntegrationOutcome::Status::Rewritten || !outcome.body || outcome.keptNothing)
        return std::nullopt;
    page.ads = counter ? counter(*kind, outcome.body->markup) : 1;
    if (page.ads <= 0)
        return std::nullopt;
    page.body = std::move(*outcome.body);
    page.bodyScript = bodyWriteScript(page.body, BodyAttributeWrite::Set, false);
    return page;
}

void PagePreview::look(quint64 generation)
{
    if (generation != m_generation) {
        // A new load: its looks start afresh.
        if (m_cancel)
            *m_cancel = true;
        m_generation = generation;
        m_ended = false;
        m_looking = false;
        m_wait = 0;
        m_cancel.reset();
        m_lastMarkup.clear();
        m_shown = false;
    }
    if (!m_enabled || m_ended || m_looking || !m_reader || m_loader.msSinceBegin() < FirstLookAfter.count())
        return;
    if (m_since.isValid() && m_since.elapsed() < m_wait)
        return;
    m_looking = true;
    m_since.start();
    QPointer<PagePreview> self(this);
    m_reader(m_shown ? LaterLookCharacters : FirstLookCharacters, [self, generation](std::optional<Prefix> prefix) {
        if (!self)
            return;
        if (!prefix || !self->current(generation)) {
            self->lookEnded(generation);
            return;
        }
        // The document before is still shown: the new one is not in yet.
        // The window's blank start-up page may have begun just before the
        // first load did.
        if (prefix->startedMs < self->m_loader.beganAtMs() - DocumentStartSlack.count() || prefix->address.isEmpty()
            || prefix->address == u"about:blank") {
            self->lookEnded(generation);
            return;
        }
        // No rule for the page: nothing to show of it before its end.
        if (!self->m_sites.recognise(prefix->address)) {
            self->m_ended = true;
            self->lookEnded(generation);
            return;
        }
        // Nothing new has arrived (a slow board, or one waiting for a
        // picture): what is shown stays.
        if (prefix->markup == self->m_lastMarkup) {
            self->lookEnded(generation);
            return;
        }
        self->m_lastMarkup = prefix->markup;
        self->rewrite(generation, std::move(*prefix));
    });
}

void PagePreview::rewrite(quint64 generation, Prefix prefix)
{
    m_cancel = std::make_shared<std::atomic_bool>(false);
    auto* watcher = new QFutureWatcher<std::optional<PreviewPage>>(this);
    auto timedOut = std::make_shared<bool>(false);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, timedOut, cancel = m_cancel] {
        watcher->deleteLater();
        std::optional<PreviewPage> page = watcher->result();
        if (*timedOut && current(generation)) {
            qCDebug(lcLoading) << "load" << generation << "too big to be shown in pieces";
            m_ended = true;
        }
        lookEnded(generation);
        if (!page || *cancel || !current(generation))
            return;
        page->generation = generation;
        qCDebug(lcLoading) << "load" << generation << "shown in part with" << page->ads << "ads after"
                           << m_loader.msSinceBegin() << "ms";
        // The first ads are up: the loader's ticks are soon enough for more,
        // which read the whole page.
        m_firstLooks.stop();
        m_shown = true;
        Q_EMIT preview(*page);
    });
    watcher->setFuture(
        QtConcurrent::run([prefix = std::move(prefix), sites = m_sites, caption = m_boards.SelectedBoardCaption(),
                              counter = m_counter, timedOut, cancel = m_cancel]() -> std::optional<PreviewPage> {
            if (*cancel)
                return std::nullopt;
            return rewritePrefix(prefix, sites, caption, counter, ParseLimit, timedOut.get());
        }));
}

bool PagePreview::current(quint64 generation) const
{
    return generation == m_generation && generation == m_loader.generation() && !m_ended;
}

void PagePreview::lookEnded(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_looking = false;
    // The first looks read a bounded beginning of the page and come one at a
    // time; the later ones read all of it and keep their distance.
    m_wait = m_shown ? std::max<qint64>(Spacing * m_since.elapsed(), LaterLooks.count()) : 0;
}

} // namespace nivaro
