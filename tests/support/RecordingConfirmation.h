#pragma once

#include "composer/SendPreview.h"

#include <QList>

// Answers the list before sending as the test says, and keeps what it listed.
struct RecordingConfirmation final : nivaro::SendConfirmation
{
    QList<QList<nivaro::SendPreviewRow>> asked;
    QList<QList<nivaro::PassedOverBoard>> passedOver;
    Answer answer { true, true };
    Answer confirm(const QList<nivaro::SendPreviewRow>& rows, const QList<nivaro::PassedOverBoard>& boards) override
    {
        asked.append(rows);
        passedOver.append(boards);
        return answer;
    }
};
