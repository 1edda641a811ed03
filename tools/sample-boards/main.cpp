// nivaro-sample-boards [--port-base=N]
//
// Runs the sample boards until Ctrl+C and prints where each site answers, so
// that the program (or a browser) can be pointed at them by hand.
#include "catalogue/BoardSelection.h"
#include "platform/CommandLineHelp.h"
#include "sampleboards/SampleBoards.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>
#include <QTextStream>
#include <csignal>
#include <cstdio>

// Checks the command line, starts the sites, prints their base addresses and boards, then parks
// the main thread until a stop signal arrives. The main thread runs no Qt event loop, so serving
// relies on the threads behind the boards object, which must stay alive until the wait ends. The
// stop signals have to be blocked before that object is created, and the listing comes after it
// because the addresses are read from the running boards.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    // The last site takes port N + SiteKindCount - 1, which may not pass 65535. With 10 kinds, for
    // example, the highest base would be 65526, giving ports 65526 to 65535.
    const int highestBase = 65535 - nivaro::SiteKindCount + 1;
    const QCommandLineOption portBaseOption(QStringLiteral("port-base"),
        QStringLiteral("serve the sites on the ports N to N+%1 instead of on free ports (N from 1 to %2)")
            .arg(nivaro::SiteKindCount - 1)
            .arg(highestBase),
        QStringLiteral("N"));
    const nivaro::CommandLineHelp help {
        QStringLiteral("nivaro-sample-boards"),
        { QStringLiteral("[--port-base=N]") },
        QStringLiteral("Serve Nivaro's sample boards, one small web site per site kind, on 127.0.0.1;\n"
                       "print their addresses in the form of the [Sites] settings group and the\n"
                       "address of every board, then serve until interrupted (Ctrl+C)."),
        { portBaseOption },
        {},
        {
            { 0, QStringLiteral("stopped by Ctrl+C or SIGTERM") },
            { 1, QStringLiteral("the sites could not be started (a port is taken)") },
            { nivaro::WrongCommandLine, QStringLiteral("the command line is wrong") },
        },
    };
    QCommandLineParser parser;
    if (const std::optional<int> status = nivaro::parseCommandLine(parser, app.arguments(), help))
        return *status;
    if (!parser.positionalArguments().isEmpty())
        return nivaro::complainAboutCommandLine(
            help, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));
    // Stays 0 when the option is absent, which means free ports. An explicit 0 is refused below,
    // so the two cases cannot be confused.
    int portBase = 0;
    if (parser.isSet(portBaseOption)) {
        bool ok = false;
        portBase = parser.value(portBaseOption).toInt(&ok);
        if (!ok || portBase < 1 || portBase > highestBase)
            return nivaro::complainAboutCommandLine(
                help, QStringLiteral("--port-base needs a port from 1 to %1").arg(highestBase));
    }

    // Block the stop signals before any server thread exists, so that they
    // all inherit the mask and the signals reach the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // sigwait needs its signals blocked. A Ctrl+C during start-up or printing therefore stays
    // pending and ends the wait at once, instead of killing the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QString error;
    auto boards = nivaro::sample::SampleBoards::start(nivaro::SiteTable::defaults(), portBase, &error);
    if (!boards) {
        err << "nivaro-sample-boards: " << error << '\n';
        return 1;
    }

    out << "Sample boards on 127.0.0.1. Settings for the program (group [Sites]):\n\n[Sites]\n";
    for (nivaro::SiteKind kind : nivaro::AllSiteKinds)
        out << nivaro::siteKindName(kind) << '=' << boards->sites().baseAddress(kind) << '\n';
    out << "\nBoards:\n";
    nivaro::BoardSelection selection(boards->sites());
    for (int s = 0; s < nivaro::SectionCount; ++s) {
        // Selects the section first, since the caption and slots read below belong to the current
        // selection.
        selection.clickSection(s);
        out << selection.frameCaption() << '\n';
        for (int i = 0; i < selection.slotCount(); ++i) {
            const nivaro::BoardSlot& slot = selection.slot(i);
            if (slot.visible)
                out << "  " << slot.caption << "  " << slot.viewAddress << '\n';
        }
    }
    out << "\nForum (reached by links): " << boards->sites().baseAddress(nivaro::SiteKind::ForumSite)
        << "forum/\nPress Ctrl+C to stop.\n";
    // The stream buffers its text, so without this the addresses could stay unseen throughout the
    // wait.
    out.flush();

    int received = 0;
    sigwait(&stopSignals, &received);
    out << "Stopping.\n";
    out.flush();
    boards.reset();
    return 0;
}
