#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineView;
class QWebEngineFindTextResult;

namespace nivaro {

// The find bar: a text field, next and previous, the number of matches
// ("2 из 5", or "Не найдено" when nothing matches) and a close button, at the
// right end of a strip above the page. Typing searches as one goes; Enter
// finds the next match, Shift+Enter the previous one, Esc closes the bar and
// clears the highlight.
//
// The bar is a sibling of the view (a child of the view's parent). Whoever
// lays the view out places the bar too, when shownChanged says it opened or
// closed: the window gives it a strip of its own above the page, so that it
// hides nothing of the page. Overlays that should cover the page are stacked
// above the bar by their owner. A bar made on a view without a parent lies in
// the view's top right corner.
class FindBar final : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(QWebEngineView* view);

    // Shows the bar and puts the focus into its text field, with the text
    // selected, so that typing replaces it.
    void open();
    // Hides the bar, clears the page's highlight and gives the focus back to the page.
    void close();

    void findNext();
    void findPrevious();

    // "2 из 5", "Не найдено", or empty while nothing is searched for.
    QString resultText() const;
    QLineEdit* textField() const { return m_text; }

signals:
    // The bar has just been opened or closed.
    void shownChanged(bool shown);
    // Every answer to the latest search, after the result text was set.
    void searched(int numberOfMatches, int activeMatch);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Direction { Forward, Backward };
    void search(Direction direction);
    void showResult(int request, const QWebEngineFindTextResult& result);
    void place();

    QPointer<QWebEngineView> m_view;
    QLineEdit* m_text = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_result = nullptr;
    // Answers to superseded searches are dropped.
    int m_request = 0;
};

} // namespace nivaro
