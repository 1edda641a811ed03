#pragma once

namespace nivaro {

// Whether a page's own dialog (its script's alert, confirm or prompt) may
// open. A page's dialogs are the program's: one at a time, from the second
// of a document on with a way to refuse the rest, and none from a page the
// user has left (Stop, Open) until the next page has loaded. A refused
// dialog answers at once as if cancelled, so the page's script goes on.
class PageDialogGate
{
public:
    enum class Decision {
        Show, // the first dialog of the document
        ShowWithRefusal, // a later one: the user may refuse the rest
        Refuse, // one is open already, the rest were refused, or the page was left
    };

    Decision ask() const;
    // The dialog asked for is open / has closed; `refuseRest`: the user
    // wants no more of this document.
    void opened();
    void closed(bool refuseRest);

    // A load has started; a load has ended (its document now the shown one).
    void loadStarted();
    void loadFinished();
    // The user has left the page: what it still asks for is refused until
    // the next load has ended.
    void pageLeft();

    bool isOpen() const { return m_open; }

private:
    int m_shown = 0;
    bool m_open = false;
    bool m_refused = false;
    bool m_left = false;
    bool m_loadSinceLeft = false;
};

} // namespace nivaro
