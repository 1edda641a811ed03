#pragma once

#include "app/f_Show.h"
#include "sampleboards/SampleBoards.h"

#include <QString>
#include <QVariant>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace nivaro::e2e {

// The sample boards and the one main window on them that all end-to-end
// cases share. Made on first use, destroyed when the program ends.
struct E2eWindow
{
    std::unique_ptr<sample::SampleBoards> boards;
    std::unique_ptr<f_Show> window;
};

E2eWindow& shared();

// Base of every end-to-end case: the shared boards and window, checked ready.
class E2eCase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        E2eWindow& e = shared();
        ASSERT_TRUE(e.boards && e.window);
        boards = e.boards.get();
        window = e.window.get();
    }
    sample::SampleBoards* boards = nullptr;
    f_Show* window = nullptr;
};

// Runs `script` in the shown page and waits for its answer.
QVariant evaluate(f_Show& window, const QString& script);

// Waits until a load that began after `generationBefore` has ended and its
// page has been rewritten. False on time-out.
bool waitForRewrittenPage(
    f_Show& window, quint64 generationBefore, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Selects the board in slot `slot` of section `section` by their buttons,
// presses Open and waits for the rewritten page.
bool openBoard(f_Show& window, int section, int slot);

// What the shown page looks like after rewriting, read through JavaScript.
struct ShownPage
{
    QString address;
    QString bodyBgColor, bodyText, bodyBackground;
    bool hasBackgroundAttribute = false;
    QString firstHeading; // inner text of the first H2, empty when none
    int topLevelTables = 0; // tables not inside another table
    QStringList topTableBgColors;
    QString lastElement; // outer markup of the last element in document order
    QString html; // the body's inner markup
    int widthOverflow = 0; // how far the page is wider than the view (0: it fits)
};
ShownPage readShownPage(f_Show& window);

// Clicks the link to `href` in the shown page as a user does, with the mouse
// (a page's own script navigation would be skipped by Back). False when the
// page has no such link.
bool clickLink(f_Show& window, const QString& href);

// Writes a picture of the window when NIVARO_E2E_SCREENSHOTS names a folder.
void saveScreenshotIfAsked(f_Show& window, const QString& name);

} // namespace nivaro::e2e
