#pragma once

#include <QObject>
#include <QWebEnginePage>
#include <functional>

class QMenu;
class QWebEngineView;

namespace nivaro {

// The shown page's context menu: the browser's own, in Russian like the rest
// of the window (the engine has no Russian texts of its own here), and with
// only what works in this window: no second window or tab (a link opens in
// the one page anyway), no downloads or saving (the program keeps no
// downloads), no developer tools and no page source.
class PageContextMenu final : public QObject
{
    Q_OBJECT
public:
    explicit PageContextMenu(QWebEngineView& view);

    // What "Назад" and "Остановить" do: the window's own commands, so that
    // the menu goes back and stops as its toolbar does.
    void setBack(std::function<void()> back) { m_back = std::move(back); }
    void setStop(std::function<void()> stop) { m_stop = std::move(stop); }

    // The menu for the place last clicked, ready to be shown; the caller owns it.
    QMenu* build();

    // The Russian text of a browser action; empty for one never offered.
    static QString actionText(QWebEnginePage::WebAction action);

private:
    QWebEngineView& m_view;
    std::function<void()> m_back;
    std::function<void()> m_stop;
};

} // namespace nivaro
