#include "app/Startup.h"
#include "app/f_Show.h"
#include "catalogue/SiteTable.h"
#include "platform/HeapPolicy.h"
#include "platform/MessageBoxMessages.h"
#include "sampleboards/SampleBoards.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char** argv)
{
    nivaro::tuneHeapForLargePages();
    nivaro::prepareProcess();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Nivaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Nivaro"));

    // Standard dialogs and buttons in Russian, as the rest of the interface.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslations);

    QStringList problems;
    nivaro::SiteTable sites = nivaro::SiteTable::fromUserSettings(&problems);
    // Without addresses of real boards in the settings, the program shows its
    // own sample boards, served from this process; they stop with the program.
    std::unique_ptr<nivaro::sample::SampleBoards> sampleBoards;
    if (sites.usesDefaultAddresses()) {
        QString error;
        sampleBoards = nivaro::sample::SampleBoards::start(sites, 0, &error);
        if (sampleBoards) {
            sites = sampleBoards->sites();
            sampleBoards->addStartAds();
        }
        else
            problems.append(QStringLiteral("Не удалось запустить учебные доски объявлений: %1").arg(error));
    }
    nivaro::f_Show window(sites);
    window.show();

    nivaro::MessageBoxMessages messages(&window);
    for (const QString& problem : problems)
        messages.warning(problem);
    return app.exec();
}
