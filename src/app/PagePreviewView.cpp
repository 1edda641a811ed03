#include "app/PagePreviewView.h"

#include "integration/BodyWriteScript.h"
#include "platform/Log.h"
#include "view/PageKindStatus.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>

namespace nivaro {

namespace {

// How often the view asks whether the latest write has been painted.
constexpr int PaintPollMs = 8;
// A body handed to the view with its document is kept small (the engine
// takes at most 2 MB in one).
constexpr qsizetype MaxDocumentCharacters = 512 * 1024;

// The preview's page: its own document only; a link followed goes to the
// program's page instead.
class PreviewWebPage final : public QWebEnginePage
{
public:
    PreviewWebPage(QWebEngineProfile* profile, PagePreviewView& owner)
        : QWebEnginePage(profile, &owner)
        , m_owner(owner)
    { }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeTyped || type == NavigationTypeOther)
            return isMainFrame;
        Q_EMIT m_owner.linkFollowed(url);
        return false;
    }
    // A link meant for a new window is the page's too.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    PagePreviewView& m_owner;
};

} // namespace

PagePreviewView::PagePreviewView(QWidget& parent, QWidget& cover, QWebEngineProfile* profile)
    : QObject(&parent)
    , m_view(new QWebEngineView(&parent))
    , m_cover(&cover)
{
    m_view->setObjectName(QStringLiteral("webPreview"));
    auto* page = new PreviewWebPage(profile, *this);
    m_view->setPage(page);
    m_view->hide();
    // The line that says the page is still coming, over the preview's
    // bottom right corner, where the rest will be: it takes no room from the
    // page, which lays out as the final one will.
    m_notice = new QLabel(m_view);
    m_notice->setObjectName(QStringLiteral("lblPreviewNotice"));
    m_notice->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255,255,225); color: black;"
                                           " border: 1px solid rgb(0,128,128); padding: 2px 6px; }"));
    m_notice->hide();
    m_view->installEventFilter(this);
    m_paintPoll.setInterval(PaintPollMs);
    connect(&m_paintPoll, &QTimer::timeout, this, &PagePreviewView::askPainted);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A document given up for a newer one ends too, not ok.
        if (!ok || m_generation == 0 || m_documentReady)
            return;
        m_documentReady = true;
        qCDebug(lcLoading) << "load" << m_generation << "preview's document in after" << m_clock.elapsed() << "ms";
        if (m_pending) {
            write();
            return;
        }
        // The document came with its first body: it is marked as a write.
        m_writing = true;
        markWritten();
    });
}

PagePreviewView::~PagePreviewView() = default;

QString PagePreviewView::document(const PreviewPage& page, bool withBody)
{
    QString document = page.quirks ? QString() : QStringLiteral("<!DOCTYPE html>");
    // The page's scripts stay in the page: the preview shows what they would
    // have to work on, not what they do, so its own policy runs none of them
    // (a handler attribute the rule kept included); the program's scripts run
    // in a world of their own, which the policy does not bind.
    document += QStringLiteral(
        "<html><head><meta charset=\"utf-8\">"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'\">");
    document += page.head;
    document += QStringLiteral("</head><body");
    for (const BodyAttribute& attribute : page.pageBodyAttributes) {
        // Only a name the page's body had, each value as text.
        if (!std::all_of(attribute.name.cbegin(), attribute.name.cend(), [](QChar c) { return c.isLetter(); }))
            continue;
        document += QLatin1Char(' ') + attribute.name + QStringLiteral("=\"") + attribute.value.toHtmlEscaped()
            + QLatin1Char('"');
    }
    document += QLatin1Char('>');
    if (withBody)
        document += page.body.markup;
    document += QStringLiteral("</body></html>");
    return document;
}

void PagePreviewView::show(const PreviewPage& page)
{
    if (!m_view)
        return;
    if (page.generation != m_generation) {
        // The first preview of a load: its document first, the body once
        // that has loaded. It is painted out of sight, under what covers
        // the page's place now, and comes up over it once it is.
        end();
        m_generation = page.generation;
        m_documentReady = false;
        if (m_cover)
            m_view->stackUnder(m_cover);
        m_view->show();
        // The first body goes in with the document, in one load, unless the
        // document would be too big to be handed over whole; then it is
        // written once the empty document is in. The rule's attributes go
        // with the document too.
        PreviewPage first = page;
        for (const BodyAttribute& attribute : page.body.attributes) {
            first.pageBodyAttributes.removeIf([&](const BodyAttribute& a) { return a.name == attribute.name; });
            first.pageBodyAttributes.append(attribute);
        }
        m_writtenAds = page.ads;
        m_clock.start();
        const bool whole = page.body.markup.size() <= MaxDocumentCharacters;
        if (!whole)
            m_pending = page;
        m_view->page()->setHtml(document(first, whole), QUrl(page.address));
        return;
    }
    m_pending = page;
    write();
}

void PagePreviewView::write()
{
    if (!m_view || !m_documentReady || m_writing || !m_pending)
        return;
    const PreviewPage page = std::move(*m_pending);
    m_pending.reset();
    m_writing = true;
    const quint64 number = ++m_written;
    const quint64 generation = m_generation;
    // The write, made on the worker, then its mark: two calls, so that no
    // page-sized script is put together here.
    m_view->page()->runJavaScript(page.bodyScript, QWebEngineScript::ApplicationWorld);
    m_view->page()->runJavaScript(paintedMarkScript(number), QWebEngineScript::ApplicationWorld,
        [self = QPointer<PagePreviewView>(this), generation, ads = page.ads](const QVariant&) {
            if (!self || self->m_generation != generation)
                return;
            self->m_writtenAds = ads;
            self->writeEnded();
        });
}

void PagePreviewView::markWritten()
{
    const quint64 generation = m_generation;
    m_view->page()->runJavaScript(paintedMarkScript(++m_written), QWebEngineScript::ApplicationWorld,
        [self = QPointer<PagePreviewView>(this), generation](const QVariant&) {
            if (self && self->m_generation == generation)
                self->writeEnded();
        });
}

void PagePreviewView::writeEnded()
{
    m_writing = false;
    if (m_pending)
        write();
    else
        m_paintPoll.start();
}

void PagePreviewView::askPainted()
{
    if (!m_view || m_generation == 0) {
        m_paintPoll.stop();
        return;
    }
    const quint64 generation = m_generation;
    const quint64 number = m_written;
    m_paintPoll.stop();
    m_view->page()->runJavaScript(paintedWriteScript(), QWebEngineScript::ApplicationWorld,
        [self = QPointer<PagePreviewView>(this), generation, number](const QVariant& painted) {
            if (!self || self->m_generation != generation || self->m_writing)
                return;
            if (painted.toULongLong() < number) {
                self->m_paintPoll.start();
                return;
            }
            if (!self->m_up)
                qCDebug(lcLoading) << "load" << generation << "preview painted after" << self->m_clock.elapsed()
                                   << "ms";
            self->m_up = true;
            if (self->m_cover)
                self->m_cover->stackUnder(self->m_view);
            self->m_notice->setText(previewNotice(self->m_writtenAds));
            self->placeNotice();
            self->m_notice->show();
            self->m_notice->raise();
            Q_EMIT self->painted(generation, self->m_writtenAds);
        });
}

void PagePreviewView::end()
{
    m_paintPoll.stop();
    m_generation = 0;
    m_up = false;
    m_documentReady = false;
    m_writing = false;
    m_pending.reset();
    if (!m_view || m_view->isHidden())
        return;
    m_notice->hide();
    m_view->hide();
    // Its renderer lets go of the last preview's document.
    m_view->page()->setHtml(QString());
}

bool PagePreviewView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        placeNotice();
    return QObject::eventFilter(watched, event);
}

void PagePreviewView::placeNotice()
{
    if (!m_view)
        return;
    m_notice->adjustSize();
    // Clear of the page's scroll bar.
    const int margin = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6;
    m_notice->move(std::max(0, m_view->width() - m_notice->width() - margin),
        std::max(0, m_view->height() - m_notice->height() - margin));
}

QString PagePreviewView::noticeText() const
{
    return m_notice->isVisible() ? m_notice->text() : QString();
}

bool PagePreviewView::showing() const
{
    return m_up && m_view && m_view->isVisible();
}

} // namespace nivaro
