#pragma once

#include "composer/SendPreview.h"

#include <QList>

// Answers the list before sending as the test says, and keeps what it listed.
struct RecordingConfirmation final : nivaro::SendConfirmation {
    QList<QList<nivaro::SendPreviewRow>> asked;
    Answer answer { true, true };
    Answer confirm(const QList<nivaro::SendPreviewRow>& rows) override
    {
        asked.append(rows);
        return answer;
    }
};
