#include "app/Startup.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <unistd.h>

namespace nivaro {

void prepareProcess()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace nivaro
