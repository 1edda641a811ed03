#include "app/PageCommands.h"

#include "app/FindBar.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace nivaro {

PageCommands::PageCommands(QWebEngineView* view, QWidget* toolbar, std::function<bool()> optionsShown,
    WordProcessorHandOff& wordProcessor, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_toolbar(toolbar)
    , m_optionsShown(std::move(optionsShown))
    , m_wordProcessor(wordProcessor)
    , m_findBar(new FindBar(view))
{ }

bool PageCommands::preparePage()
{
    // 1. The focus leaves the clicked button.
    if (m_toolbar)
        m_toolbar->setFocus(Qt::OtherFocusReason);
    // 2. Nothing more while the options panel covers the page.
    if (!m_view || (m_optionsShown && m_optionsShown()))
        return false;
    // 3. The page gets the focus, so its selection is the active one.
    m_view->setFocus(Qt::OtherFocusReason);
    return true;
}

void PageCommands::cmdSelectAll()
{
    if (preparePage())
        m_view->page()->triggerAction(QWebEnginePage::SelectAll);
}

void PageCommands::cmdCopy()
{
    if (preparePage())
        m_view->page()->triggerAction(QWebEnginePage::Copy);
}

void PageCommands::cmdFind()
{
    if (preparePage())
        m_findBar->open();
}

void PageCommands::cmdWord()
{
    if (!preparePage())
        return;
    // 1. The whole page on the clipboard, as the user would have it for
    //    pasting by hand; the selection made for it goes again, so the page
    //    looks as it did.
    QWebEnginePage* page = m_view->page();
    page->triggerAction(QWebEnginePage::SelectAll);
    page->triggerAction(QWebEnginePage::Copy);
    page->triggerAction(QWebEnginePage::Unselect);
    // 2. The page's markup to a new word-processor document. The answer comes
    //    later; this object may be gone by then.
    QPointer<PageCommands> self(this);
    page->toHtml([self](const QString& html) {
        if (!self)
            return;
        // A failure has been told to the user already.
        const bool started = self->m_wordProcessor.handOver(html);
        emit self->wordProcessorDone(started);
    });
}

} // namespace nivaro
