#pragma once

#include "composer/BoardCodepages.h"
#include "composer/SubmitRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace nivaro {

// One request as the window before sending lists it: the board, the request
// as text, and the address exactly as it goes on the wire.
struct SendPreviewRow
{
    QString key; // the checklist index
    QString board; // the board's caption
    QString request; // the address text, values unescaped
    QByteArray wire; // the encoded address the request line carries
};

// The rows for requests ready to go: their wire address is the one the
// sender issues.
QList<SendPreviewRow> sendPreviewRows(const QList<OutgoingRequest>& outgoing);
// The same for `requests`, each encoded in its board's code page.
QList<SendPreviewRow> sendPreviewRows(const SubmitRequests& requests, const BoardCodepages& codePages);

// "1 доску", "3 доски", "5 досок", "21 доску": the count after "на".
QString boardsCountText(qsizetype count);

// Whether the list is shown before sending ("Composer/SendPreview", on
// unless the user turned it off).
bool sendPreviewEnabled();
void setSendPreviewEnabled(bool on);

// The user's look at the requests before they go: send all, or cancel.
class SendConfirmation
{
public:
    struct Answer
    {
        bool send = false;
        bool showNextTime = true; // the user may turn the list off here
    };
    virtual ~SendConfirmation() = default;
    // `passedOver`: the ticked boards that get nothing, listed apart.
    virtual Answer confirm(const QList<SendPreviewRow>& rows, const QList<PassedOverBoard>& passedOver) = 0;
};

} // namespace nivaro
