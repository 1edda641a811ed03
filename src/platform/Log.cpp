#include "platform/Log.h"

namespace nivaro {

// Info and above by default: the road's steps are debug messages.
Q_LOGGING_CATEGORY(lcLoading, "nivaro.loading", QtInfoMsg)
Q_LOGGING_CATEGORY(lcIntegration, "nivaro.integration", QtInfoMsg)
Q_LOGGING_CATEGORY(lcComposer, "nivaro.composer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "nivaro.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWindow, "nivaro.window", QtInfoMsg)

void enableProgramLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("nivaro.*.debug=true"));
}

} // namespace nivaro
