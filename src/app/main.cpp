#include "app/MessageBoxMessages.h"
#include "app/Startup.h"
#include "app/f_Show.h"
#include "catalogue/SiteTable.h"
#include "composer/ProgramOptions.h"
#include "platform/EndSignals.h"
#include "platform/HeapPolicy.h"
#include "platform/Settings.h"
#include "sampleboards/SampleBoards.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace {

// Runs `then` once `window` has been put on the screen (a window manager
// places a window some time after it is shown).
void whenOnScreen(QWidget& window, std::function<void()> then)
{
    class Watch final : public QObject
    {
    public:
        explicit Watch(std::function<void()> then)
            : m_then(std::move(then))
        { }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* shown = qobject_cast<QWindow*>(watched);
            if (event->type() == QEvent::Expose && shown && shown->isExposed()) {
                // After this event: the window's place is known by then.
                QTimer::singleShot(0, shown, m_then);
                deleteLater();
                shown->removeEventFilter(this);
            }
            return false;
        }

    private:
        std::function<void()> m_then;
    };
    QWindow* handle = window.windowHandle();
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, &window, std::move(then));
        return;
    }
    handle->installEventFilter(new Watch(std::move(then)));
}

} // namespace

int main(int argc, char** argv)
{
    const nivaro::StartOptions options = nivaro::readStartOptions(argc, argv);
    if (options.request == nivaro::StartOptions::Request::Help) {
        std::fputs(nivaro::programHelpText().toUtf8().constData(), stdout);
        return 0;
    }
    if (options.request == nivaro::StartOptions::Request::WrongCommandLine) {
        std::fputs(nivaro::wrongCommandLineText(options).toUtf8().constData(), stderr);
        return nivaro::WrongCommandLine;
    }
    if (options.request == nivaro::StartOptions::Request::Version) {
        std::fputs(nivaro::programHelp().versionText().toUtf8().constData(), stdout);
        return 0;
    }
    nivaro::setStartupLogging(options.verbose);
    nivaro::tuneHeapForLargePages();
    nivaro::prepareProcess();
    const std::unique_ptr<QApplication> application = nivaro::startApplication(argc, argv);
    if (!application)
        return nivaro::NoDisplayStatus;
    QApplication& app = *application;
    QCoreApplication::setOrganizationName(QStringLiteral("Nivaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Nivaro"));
    // Names the desktop entry, whose icon and name the desktop shows for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.nivaro.Nivaro"));

    // Standard dialogs and buttons in Russian, as the rest of the interface.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslations);

    // Ended by the session or a terminal, the program ends as by its Quit;
    // a request that comes before the window stands is answered once the
    // event loop runs.
    nivaro::EndSignals endSignals([] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });

    QStringList problems;
    // A settings file that is no text of settings is set aside, never written over.
    if (const auto problem = nivaro::setAsideUnreadableSettings(nivaro::programSettings()->fileName()))
        problems.append(*problem);
    const nivaro::ProgramOptions settings = nivaro::ProgramOptions::fromUserSettings(&problems);
    nivaro::SiteTable sites = settings.sites;
    // Every kind whose address the user left at its default is answered by the
    // program's own sample boards, served from this process; they stop with it.
    std::unique_ptr<nivaro::sample::SampleBoards> sampleBoards;
    if (sites.usesAnyDefaultAddress()) {
        QString error;
        sampleBoards = nivaro::sample::SampleBoards::start(sites, 0, &error);
        if (sampleBoards) {
            sites = nivaro::SiteTable::withSamples(sites, sampleBoards->sites());
            sampleBoards->addStartAds();
        } else
            problems.append(QStringLiteral("Не удалось запустить учебные доски объявлений: %1").arg(error));
    }
    nivaro::f_Show window(sites);
    window.show();

    // The warnings about the settings come once the window stands on the
    // screen, in its middle.
    nivaro::MessageBoxMessages messages(&window);
    whenOnScreen(window, [&messages, problems] {
        // All in one box: several bad values are one thing to read, not a row of boxes.
        if (!problems.isEmpty())
            messages.warning(problems.join(QStringLiteral("\n\n")));
    });
    if (endSignals.requested()) {
        QApplication::closeAllWindows();
        return 0;
    }
    return app.exec();
}
