#include "app/Startup.h"
#include "app/f_Show.h"
#include "catalogue/SiteTable.h"
#include "platform/MessageBoxMessages.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char** argv)
{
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
    nivaro::f_Show window(nivaro::SiteTable::fromUserSettings(&problems));
    window.show();

    nivaro::MessageBoxMessages messages(&window);
    for (const QString& problem : problems)
        messages.warning(problem);
    return app.exec();
}
