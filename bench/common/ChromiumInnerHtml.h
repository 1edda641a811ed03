#pragma once

// Chromium's own time for the work the document model does: markup set as a
// body's innerHTML and the body read back serialised. The anchor every
// "vs_chromium" figure divides by, measured in the same run as the figure.

#include <QString>
#include <memory>

class QWebEnginePage;

namespace nivaro::bench {

class ChromiumInnerHtml
{
public:
    ChromiumInnerHtml();
    ~ChromiumInnerHtml();
    ChromiumInnerHtml(const ChromiumInnerHtml&) = delete;
    ChromiumInnerHtml& operator=(const ChromiumInnerHtml&) = delete;

    // The median over `runs` of the time Chromium's renderer takes to set
    // `markup` as the body's innerHTML and serialise the body again, timed
    // inside the page (the markup's transfer to the renderer is not counted).
    // Negative when the page could not be used.
    double setAndSerialiseSeconds(const QString& markup, int runs = 5);

private:
    std::unique_ptr<QWebEnginePage> m_page;
    bool m_loaded = false;
};

// One instance per process, made on first use on the GUI thread.
ChromiumInnerHtml& chromium();
// Closes that instance's page; the entry does it before the application ends.
void releaseChromium();

} // namespace nivaro::bench
