/*
 * Searches the shown page for the typed words and tells which match is active and how many there
 * are. Typing, the arrow buttons and Enter all lead to search(), which asks the engine; the answer
 * arrives later in showResult(). The two are tied by m_request: a new search, closing the bar or a
 * page load raises it, and an answer with an older number is dropped. The bar is a child of the
 * view's parent, whose owner then places it; with no such parent it lies over the view and follows
 * its size itself.
 */
#include "app/FindBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace nivaro {

namespace {
const QString NotFound = QStringLiteral("Не найдено");
}

FindBar::FindBar(QWebEngineView* view)
    : QWidget(view->parentWidget() ? view->parentWidget() : view)
    , m_view(view)
{
    setObjectName(QStringLiteral("FindBar"));
    setAutoFillBackground(true);

    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setPlaceholderText(QStringLiteral("Искать на странице"));
    m_text->setClearButtonEnabled(true);
    m_text->setMinimumWidth(180);

    m_previous = new QToolButton(this);
    m_previous->setText(QStringLiteral("▲"));
    m_previous->setToolTip(QStringLiteral("Предыдущее совпадение"));
    m_next = new QToolButton(this);
    m_next->setText(QStringLiteral("▼"));
    m_next->setToolTip(QStringLiteral("Следующее совпадение"));
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("FindResult"));
    m_result->setMinimumWidth(80);
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("✕"));
    m_close->setToolTip(QStringLiteral("Закрыть"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(m_text);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_result);
    row->addWidget(m_close);

    connect(m_text, &QLineEdit::textChanged, this, [this] { search(Direction::Forward); });
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_close, &QToolButton::clicked, this, &FindBar::close);
    m_text->installEventFilter(this);
    if (parentWidget() == view)
        view->installEventFilter(this);
    // A new page has no matches of the old search.
    connect(view, &QWebEngineView::loadStarted, this, [this] {
        // Also drops the answer of a search still under way on the old page.
        ++m_request;
        m_result->clear();
    });

    // Hidden explicitly, as a child that is not would appear together with its parent.
    hide();
}

void FindBar::open()
{
    // isHidden() tells the bar's own state, whereas isVisible() is also false while the window is
    // hidden; so shownChanged comes only when the bar itself opens or closes.
    const bool opening = isHidden();
    place();
    show();
    if (opening)
        Q_EMIT shownChanged(true);
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
    // Closing cleared the highlight but kept the words, so they are searched again.
    if (!m_text->text().isEmpty())
        search(Direction::Forward);
}

void FindBar::close()
{
    // Raised first, so that an answer still on its way cannot fill the result of a closed bar.
    ++m_request;
    m_result->clear();
    const bool closing = !isHidden();
    hide();
    if (closing)
        Q_EMIT shownChanged(false);
    if (m_view) {
        m_view->page()->findText(QString()); // clears the highlight
        m_view->setFocus();
    }
}

void FindBar::findNext()
{
    search(Direction::Forward);
}

void FindBar::findPrevious()
{
    search(Direction::Backward);
}

QString FindBar::resultText() const
{
    return m_result->text();
}

void FindBar::search(Direction direction)
{
    if (!m_view)
        return;
    // Raised before the test for empty text, so that emptying the box also outdates the search
    // before it. If "a" went out as request 4 and "ab" as 5, the answer to 4 is ignored whenever
    // it comes.
    const int request = ++m_request;
    const QString text = m_text->text();
    if (text.isEmpty()) {
        m_result->clear();
        m_view->page()->findText(QString());
        return;
    }
    QWebEnginePage::FindFlags flags;
    if (direction == Direction::Backward)
        flags |= QWebEnginePage::FindBackward;
    // The answer may come after the bar is destroyed; the guarded pointer is null by then.
    QPointer<FindBar> self(this);
    m_view->page()->findText(text, flags, [self, request](const QWebEngineFindTextResult& result) {
        if (self)
            self->showResult(request, result);
    });
}

void FindBar::showResult(int request, const QWebEngineFindTextResult& result)
{
    if (request != m_request)
        return;
    if (result.numberOfMatches() == 0)
        m_result->setText(NotFound);
    else
        m_result->setText(QStringLiteral("%1 из %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
    emit searched(result.numberOfMatches(), result.activeMatch());
}

void FindBar::place()
{
    // Beside the view, the view's owner places the bar.
    if (!m_view || parentWidget() != m_view.data())
        return;
    const QRect page = m_view->rect();
    const int width = qMin(sizeHint().width(), page.width());
    // QRect::right() is left + width - 1, hence the + 1. In a view 800 wide, a bar of 400 starts
    // at 799 - 400 - 16 + 1 = 384 and leaves 16 pixels free on its right.
    setGeometry(page.right() - width - 16 + 1, page.top(), width, sizeHint().height());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text) {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool escape = key->key() == Qt::Key_Escape;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (event->type() == QEvent::ShortcutOverride) {
                // Esc and Enter belong to the bar while it has the focus, not
                // to the window's own shortcuts (Esc also stops loading).
                if (escape || enter) {
                    // Once the override is accepted, Qt sends the key as an ordinary KeyPress,
                    // which comes back to this filter and is acted on below.
                    event->accept();
                    return true;
                }
            } else if (escape) {
                close();
                return true;
            } else if (enter) {
                if (key->modifiers() & Qt::ShiftModifier)
                    findPrevious();
                else
                    findNext();
                return true;
            }
        }
    } else if (watched == m_view.data() && isVisible()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // A hidden bar need not follow the view, as open() places it before showing it.
        place();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nivaro
