#pragma once

#include "platform/ProgramLauncher.h"

#include <QList>

// Records what would have been started; starts nothing. `succeeds` is the
// answer given to every start.
struct RecordingLauncher final : nivaro::ProgramLauncher
{
    struct Started
    {
        QString program;
        QStringList arguments;
    };
    QList<Started> started;
    bool succeeds = true;

    bool start(const QString& program, const QStringList& arguments) override
    {
        started.append({ program, arguments });
        return succeeds;
    }
};
