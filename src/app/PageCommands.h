#pragma once

#include "platform/WordProcessorHandOff.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWebEngineView;
class QWidget;

namespace nivaro {

class FindBar;

// The toolbar commands that work on the shown page: select all, copy, find
// and open in the word processor. Each first moves the keyboard focus to the
// toolbar (so that no button keeps it) and does nothing more while the
// options panel covers the page.
class PageCommands final : public QObject
{
    Q_OBJECT
public:
    // `toolbar` holds the focus between commands; `optionsShown` tells
    // whether the options panel is shown over the page.
    PageCommands(QWebEngineView* view, QWidget* toolbar, std::function<bool()> optionsShown,
        WordProcessorHandOff& wordProcessor, QObject* parent = nullptr);

    void cmdSelectAll();
    void cmdCopy();
    // Opens the find bar over the page.
    void cmdFind();
    // Selects the whole page, copies it to the clipboard and hands its markup
    // to the word processor as a new document.
    void cmdWord();

    FindBar* findBar() const { return m_findBar; }

signals:
    // The word processor command has ended: true when the word processor started.
    void wordProcessorDone(bool started);

private:
    // Steps shared by the commands: the focus to the toolbar; false (stop)
    // while the options panel is shown; else the focus to the page.
    [[nodiscard]] bool preparePage();

    QPointer<QWebEngineView> m_view;
    QPointer<QWidget> m_toolbar;
    std::function<bool()> m_optionsShown;
    WordProcessorHandOff& m_wordProcessor;
    FindBar* m_findBar = nullptr;
};

} // namespace nivaro
