#include "view/PageDialogGate.h"

namespace nivaro {

PageDialogGate::Decision PageDialogGate::ask() const
{
    if (m_open || m_refused || m_left)
        return Decision::Refuse;
    return m_shown == 0 ? Decision::Show : Decision::ShowWithRefusal;
}

void PageDialogGate::opened()
{
    m_open = true;
    ++m_shown;
}

void PageDialogGate::closed(bool refuseRest)
{
    m_open = false;
    m_refused = m_refused || refuseRest;
}

void PageDialogGate::loadStarted()
{
    // A new document's dialogs start afresh, unless the user left the page
    // before: its scripts run on until the new one is in, and are not heard.
    if (m_left) {
        m_loadSinceLeft = true;
        return;
    }
    m_shown = 0;
    m_refused = false;
}

void PageDialogGate::loadFinished()
{
    // The document counted from its load's start, dialogs during the load
    // included. The end of the load that was left (stopped) brings back
    // nothing; the end of the next one lets its page speak.
    if (!m_left || !m_loadSinceLeft)
        return;
    m_left = false;
    m_shown = 0;
    m_refused = false;
}

void PageDialogGate::pageLeft()
{
    m_left = true;
    m_loadSinceLeft = false;
}

} // namespace nivaro
