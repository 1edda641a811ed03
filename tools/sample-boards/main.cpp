// nivaro-sample-boards [--port-base N]
//
// Runs the sample boards until Ctrl+C and prints where each site answers, so
// that the program (or a browser) can be pointed at them by hand.
#include "catalogue/BoardSelection.h"
#include "sampleboards/SampleBoards.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {

int usage(QTextStream& err)
{
    err << "usage: nivaro-sample-boards [--port-base N]\n"
           "  Serves one sample site per site kind on 127.0.0.1: on free ports, or on\n"
           "  ports N to N+11 with --port-base. Runs until interrupted (Ctrl+C).\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    int portBase = 0;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--port-base" && i + 1 < args.size()) {
            bool ok = false;
            portBase = args[++i].toInt(&ok);
            if (!ok || portBase < 1 || portBase > 65535 - nivaro::SiteKindCount + 1) {
                err << "nivaro-sample-boards: --port-base needs a port from 1 to "
                    << 65535 - nivaro::SiteKindCount + 1 << '\n';
                return 2;
            }
        } else {
            return usage(err);
        }
    }

    // Block the stop signals before any server thread exists, so that they
    // all inherit the mask and the signals reach the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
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
    out.flush();

    int received = 0;
    sigwait(&stopSignals, &received);
    out << "Stopping.\n";
    out.flush();
    boards.reset();
    return 0;
}
