#pragma once

#include "loading/PageIntegrationSink.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Page integration as a record of the hand-offs it was given.
struct RecordingSink final : nivaro::PageIntegrationSink
{
    struct Call
    {
        quint64 generation;
        QString address;
        QString markup;
    };
    QList<Call> calls;
    // Runs inside each hand-off, as page integration would while it works.
    std::function<void()> during;
    // The generation whose page the sink goes on integrating after integrate().
    std::optional<quint64> busyWith;

    void integrate(quint64 generation, const QString& address, const QString& markup) override
    {
        calls.append({ generation, address, markup });
        if (during)
            during();
    }
    bool integrating(quint64 generation) const override { return busyWith == generation; }
};
