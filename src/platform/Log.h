#pragma once

#include <QLoggingCategory>

namespace nivaro {

// The program's log, one category a layer: quiet unless the program runs
// with --verbose (enableProgramLog), then on standard error. It says what
// the program did and how long it took, never what an ad or a page says.
Q_DECLARE_LOGGING_CATEGORY(lcLoading) // nivaro.loading: each load's road, step by step
Q_DECLARE_LOGGING_CATEGORY(lcIntegration) // nivaro.integration: the rules' outcomes
Q_DECLARE_LOGGING_CATEGORY(lcComposer) // nivaro.composer: each send's outcome
Q_DECLARE_LOGGING_CATEGORY(lcStorage) // nivaro.storage: the archive's reads and writes
Q_DECLARE_LOGGING_CATEGORY(lcWindow) // nivaro.window: the browser engine's renderer

// Turns every category above on, down to its debug messages.
void enableProgramLog();

} // namespace nivaro
