#include "app/InstallPageIntegration.h"

#include "app/DigestCommands.h"
#include "app/f_Show.h"
#include "integration/PageVersions.h"
#include "loading/PageLoader.h"
#include "loading/ShownPageIntegration.h"

namespace nivaro {

ShownPageIntegration* installPageIntegration(f_Show& window)
{
    auto* integration = new ShownPageIntegration(
        window.loader(), window.boards(), window.boards().sites(),
        [&window](quint64 generation, const BodyWriteScripts& scripts, ShownPageIntegration::WriteAnswers answers) {
            window.writePreparedBody(generation, scripts, std::move(answers.shown), std::move(answers.whole));
        },
        &window);
    // The limit counts from the page's arrival and covers its snapshot too.
    integration->setParseTimeLimit(ShownPageIntegration::parseTimeLimitSetting());
    window.loader().setTimeLimit(ShownPageIntegration::parseTimeLimitSetting());
    // The ads of a board page are marked where it is rewritten, off this thread.
    integration->setBodyFinishing([&window](quint64 generation, const QString& address) {
        return window.digestCommands().shownPageMarking(generation, address);
    });
    window.setIntegrationSink(integration);

    // A notice set by the rewrite goes once the load has ended, as it does
    // when the hand-off is answered (the rewrite now ends later).
    QObject::connect(integration, &ShownPageIntegration::finished, &window, [&window] {
        if (!window.loader().Loading())
            window.hideSplash();
    });
    // A rewritten page can be shown as the board sent it. Its rewritten look
    // is the body as written, its ads marked.
    QObject::connect(integration, &ShownPageIntegration::finished, &window.pageVersions(),
        [&window](quint64 generation, IntegrationOutcome outcome) {
            if (outcome.body)
                outcome.body->markup = window.digestCommands().shownPageRewritten(generation, outcome.body->markup);
            window.pageVersions().integrated(generation, outcome);
        });

    // The status bar's notice for a page left as loaded, the newest of its
    // notices; the next load replaces it.
    QObject::connect(integration, &ShownPageIntegration::notice, &window,
        [&window](const QString& text) { window.showStatus(text); });
    return integration;
}

} // namespace nivaro
