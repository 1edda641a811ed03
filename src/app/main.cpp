// Stand-in until the main window exists: prints the board catalogue.
#include "catalogue/BoardSelection.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Nivaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Nivaro"));
    QStringList problems;
    nivaro::BoardSelection selection(nivaro::SiteTable::fromUserSettings(&problems));
    QTextStream out(stdout);
    for (const QString& p : problems)
        out << p << '\n';
    for (int s = 0; s < nivaro::SectionCount; ++s) {
        selection.clickSection(s);
        out << selection.sectionCaption(s) << " — " << selection.frameCaption() << '\n';
        for (int i = 0; i < selection.slotCount(); ++i) {
            const nivaro::BoardSlot& slot = selection.slot(i);
            if (slot.visible)
                out << "  " << i << ". " << slot.caption << "  " << slot.viewAddress << '\n';
        }
    }
    return 0;
}
