#include "app/PageRoad.h"

#include "app/PagePreviewView.h"
#include "app/WebEngineBrowser.h"
#include "catalogue/BoardSelection.h"
#include "digest/BoardAds.h"
#include "integration/PageVersions.h"
#include "loading/PageLoader.h"
#include "loading/PagePreview.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace nivaro {

// Until the rewrite (or a test's sink) takes the hand-offs, a page counts as
// integrated once handed off.
class PageRoad::MarkIntegrated final : public PageIntegrationSink
{
public:
    explicit MarkIntegrated(PageLoader& loader)
        : m_loader(loader)
    { }
    void integrate(quint64, const QString&, const QString&) override { m_loader.setPageIntegrated(true); }

private:
    PageLoader& m_loader;
};

namespace {

// Keeps the body that a write-back replaced as the page's original look.
WebEngineBrowser::ReplacedBody keepOriginal(PageVersions* versions, quint64 generation)
{
    return [versions = QPointer<PageVersions>(versions), generation](const PageBody& original) {
        if (versions)
            versions->originalRead(generation, original);
    };
}

} // namespace

PageRoad::PageRoad(WindowParts parts, LoadingView& view, const BoardSelection& boards, QObject* parent)
    : QObject(parent)
    , m_boards(boards)
{
    // 1 and 2: the load's state machine over the engine.
    m_browser = new WebEngineBrowser(&parts.page, this);
    m_loader = new PageLoader(*m_browser, view, m_boards, this);
    m_browser->setLoader(m_loader);
    m_ownSink = std::make_unique<MarkIntegrated>(*m_loader);
    m_loader->setIntegrationSink(m_ownSink.get());

    // 4's keeping: the original and the rewritten look go through the same
    // write-back, each as a whole, markup and every body attribute.
    m_versions = new PageVersions(
        [this](quint64 generation, const PageBody& body) {
            m_browser->writeBody(generation, body, BodyAttributeWrite::Replace);
        },
        this);
    connect(m_loader, &PageLoader::loadingChanged, m_versions, [this](bool loading) {
        if (loading)
            m_versions->loadStarted(m_loader->generation());
    });

    // 3 and 4: the rewrite and its write-back.
    buildRewrite();
    // Meanwhile: the preview.
    buildPreview(parts);
}

PageRoad::~PageRoad() = default;

void PageRoad::buildRewrite()
{
    m_integration = new ShownPageIntegration(
        *m_loader, m_boards, m_boards.sites(),
        [this](quint64 generation, const BodyWriteScripts& scripts, ShownPageIntegration::WriteAnswers answers) {
            writePreparedBody(generation, scripts, std::move(answers.shown), std::move(answers.whole));
        },
        this);
    // The limit counts from the page's arrival and covers its snapshot too.
    m_integration->setParseTimeLimit(ShownPageIntegration::parseTimeLimitSetting());
    m_loader->setTimeLimit(ShownPageIntegration::parseTimeLimitSetting());
    // The ads of a board page are marked where it is rewritten, off this thread.
    m_integration->setBodyFinishing([this](quint64 generation, const QString& address) {
        return m_marks.marking ? m_marks.marking(generation, address) : ShownPageIntegration::BodyFinish {};
    });
    setIntegrationSink(m_integration);
    // A rewritten page can be shown as the board sent it. Its rewritten look
    // is the body as written, its ads marked.
    connect(m_integration, &ShownPageIntegration::finished, m_versions,
        [this](quint64 generation, IntegrationOutcome outcome) {
            if (outcome.body && m_marks.rewritten)
                outcome.body->markup = m_marks.rewritten(generation, outcome.body->markup);
            m_versions->integrated(generation, outcome);
        });
}

void PageRoad::buildPreview(const WindowParts& parts)
{
    // While a board page downloads, its ads so far stand in the waiting
    // notice's place, rewritten; the page's final rewrite replaces them.
    m_previewView = new PagePreviewView(parts.window, parts.splash, parts.page.page()->profile());
    m_preview = new PagePreview(
        *m_loader, m_boards, m_boards.sites(),
        [this](qsizetype limit, std::function<void(std::optional<PagePreview::Prefix>)> done) {
            m_browser->readPrefix(limit, std::move(done));
        },
        this);
    m_preview->setAdCounter(
        [](SiteKind kind, const QString& body) { return countAds(kind, body, PagePreview::ParseLimit); });
    connect(m_preview, &PagePreview::preview, this, [this](const PreviewPage& page) {
        if (m_loader->Loading() && page.generation == m_loader->generation())
            m_previewView->show(page);
    });
    // The page's end (or a new load) takes the preview down: the rewritten
    // page, or whatever the load ended with, is in its place by then. The
    // user who scrolled the preview finds the page where the preview was:
    // as far as the first screen reaches now, the rest once it is in.
    connect(m_loader, &PageLoader::loadingChanged, this, [this](bool loading) {
        const quint64 previewed = m_previewView->generation();
        const int scrolled = int(m_previewView->view().page()->scrollPosition().y());
        m_previewView->end();
        m_previewScroll = {};
        if (loading || previewed != m_loader->generation() || scrolled <= 0)
            return;
        m_previewScroll = { previewed, scrolled };
        m_browser->scrollTo(scrolled);
    });
    connect(m_integration, &ShownPageIntegration::finished, this, [this](quint64 generation) {
        if (m_previewScroll.generation == generation && generation == m_loader->generation())
            m_browser->scrollTo(m_previewScroll.y);
        m_previewScroll = {};
    });
    connect(m_previewView, &PagePreviewView::linkFollowed, this,
        [this](const QUrl& url) { m_loader->OpenAddress(url.toString()); });
}

void PageRoad::setAdMarks(AdMarks marks)
{
    m_marks = std::move(marks);
}

void PageRoad::setIntegrationSink(PageIntegrationSink* sink)
{
    m_loader->setIntegrationSink(sink ? sink : m_ownSink.get());
}

void PageRoad::writeBody(quint64 generation, const PageBody& body)
{
    m_browser->writeBody(generation, body, BodyAttributeWrite::Set, keepOriginal(m_versions, generation));
}

void PageRoad::writePreparedBody(quint64 generation, const BodyWriteScripts& scripts, std::function<void(bool)> shown,
    std::function<void(bool)> whole)
{
    m_browser->writePreparedBody(
        generation, scripts, keepOriginal(m_versions, generation), std::move(shown), std::move(whole));
}

void PageRoad::detach()
{
    m_loader->clearWindow();
    m_browser->setLoader(nullptr);
}

} // namespace nivaro
