#pragma once

#include <QString>
#include <QtGlobal>

namespace nivaro {

// Receives every page hand-off that is still current: the page's address and
// the whole document's markup (never empty, never "[object]"), with the
// generation of the load it belongs to. Page integration implements it.
class PageIntegrationSink
{
public:
    virtual ~PageIntegrationSink();
    virtual void integrate(quint64 generation, const QString& address, const QString& documentMarkup) = 0;
    // Whether the page of `generation` is still being integrated after
    // integrate() returned; the sink then calls PageLoader::integrationEnded
    // once it is done with it. The end of a load waits for that.
    virtual bool integrating(quint64 generation) const;
};

} // namespace nivaro
