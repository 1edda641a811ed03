#include "integration/InstallPageIntegration.h"

#include "app/PageLoader.h"
#include "app/f_Show.h"
#include "integration/PageVersions.h"
#include "integration/ShownPageIntegration.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace nivaro {

ShownPageIntegration* installPageIntegration(f_Show& window)
{
    auto* integration = new ShownPageIntegration(
        window.loader(), window.boards(), window.boards().sites(),
        [&window](quint64 generation, const QString& script, std::function<void(bool)> done) {
            window.writePreparedBody(generation, script, std::move(done));
        },
        &window);
    integration->setParseTimeLimit(ShownPageIntegration::parseTimeLimitSetting());
    window.setIntegrationSink(integration);

    // A notice set by the rewrite goes once the load has ended, as it does
    // when the hand-off is answered (the rewrite now ends later).
    QObject::connect(integration, &ShownPageIntegration::finished, &window, [&window] {
        if (!window.loader().Loading())
            window.txtSplash->hide();
    });
    // A rewritten page can be shown as the board sent it.
    QObject::connect(integration, &ShownPageIntegration::finished, &window.pageVersions(),
                     &PageVersions::integrated);

    // The status bar's notice for a page left as loaded; the next load clears it.
    auto* lblNotice = new QLabel(window.picStatus);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->hide();
    QObject::connect(integration, &ShownPageIntegration::notice, lblNotice,
                     [lblNotice, &window](const QString& text) {
                         lblNotice->setText(text);
                         lblNotice->setGeometry(window.picStatus->rect().adjusted(6, 0, -6, 0));
                         lblNotice->show();
                     });
    QObject::connect(&window.loader(), &PageLoader::loadingChanged, lblNotice, [lblNotice](bool loading) {
        if (loading)
            lblNotice->hide();
    });
    return integration;
}

} // namespace nivaro
