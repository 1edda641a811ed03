#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/SiteKind.h"
#include "composer/AdFields.h"
#include "composer/BoardCodepages.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <array>
#include <optional>

namespace nivaro {

class CodePage;
class SiteTable;

// One name=value pair of a request's query; a value taken from the ad names
// its field, so that a message about the value can name the field too.
struct QueryPair
{
    QString name;
    QString value;
    std::optional<AdField> field; // none for a fixed value or one from the view address

    bool operator==(const QueryPair&) const = default;
};

// One submission request, kept as its parts: the site base address, the
// fixed path after it and the query pairs in order. The unescaped address
// text that the composer shows and keeps, and the encoded form that goes
// on the wire, are both made from these parts, so they never disagree.
struct SubmitRequest
{
    SiteKind kind = SiteKind::LinkCatalogue;
    QString base;
    QString path;
    QList<QueryPair> pairs;

    // base + path + "?" + name=value pairs joined by "&", every value
    // inserted as it is, nothing escaped.
    QString text() const;
    // The same address with every value form-encoded in `codePage`.
    QByteArray wireForm(const CodePage& codePage) const;
    QUrl wireUrl(const CodePage& codePage) const;

    bool operator==(const SubmitRequest&) const = default;
};

// The request for the board with view address `viewAddress`, or nothing when
// the board's kind takes no request or a value the request needs is missing.
std::optional<SubmitRequest> BuildSubmitRequest(const SiteTable& sites, const QString& viewAddress, const AdFields& ad);
// The request's address text, or the empty text.
QString BuildSubmitURL(const SiteTable& sites, const QString& viewAddress, const AdFields& ad);

// One box of the composer's board checklist.
struct ChecklistBox
{
    QString caption;
    QString viewAddress; // the box's tag
    bool visible = false;
    bool ticked = false;
};

// The requests of one submit, in increasing box order.
struct RequestEntry
{
    QString key; // the box index in decimal: "0" to "11"
    QString caption; // the board's caption, for the sending window
    SubmitRequest request;
    QString viewAddress; // the board's view address: what names the board
};
using SubmitRequests = QList<RequestEntry>;

// The composer's checklist: one box per board slot.
using Checklist = std::array<ChecklistBox, BoardSlotCount>;

// A shown, ticked board that gets no request, and why, so that the user is
// told instead of believing the ad went there too.
struct PassedOverBoard
{
    QString key; // the box index in decimal
    QString caption;
    QString viewAddress; // where the user can post by hand
    QString reason; // in Russian, for the user
};

// Why the board at `viewAddress` yields no request: its kind takes none, or
// its address lacks the value the request needs.
QString passOverReason(const SiteTable& sites, const QString& viewAddress);

// The outcome of a submit: the message of the failed check, or the requests
// (possibly none) for every visible, ticked box whose board takes one, and
// every other visible, ticked box with the reason it gets none.
struct SubmitOutcome
{
    QString failedCheck;
    SubmitRequests requests;
    QList<PassedOverBoard> passedOver;
    bool passed() const { return failedCheck.isEmpty(); }
};

SubmitOutcome SubmitAd(const AdFields& ad, const Checklist& boxes, const SiteTable& sites);

// A request ready to go: its entry and the address exactly as it goes on the
// wire, the values encoded in the code page of the board's site kind.
struct OutgoingRequest
{
    RequestEntry entry;
    QUrl wire;
};
QList<OutgoingRequest> encodeForBoards(const SubmitRequests& requests, const BoardCodepages& codePages);

} // namespace nivaro
