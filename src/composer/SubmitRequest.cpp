#include "composer/SubmitRequest.h"

#include "catalogue/SiteTable.h"
#include "composer/CodePage.h"

#include <QStringList>

namespace nivaro {

namespace {

// The text after the first occurrence of `marker` (letter case ignored) to
// the end of `piece`, blanks trimmed; nothing when the marker is absent.
std::optional<QString> cutAfter(const QString& piece, QStringView marker)
{
    const qsizetype at = piece.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    return piece.mid(at + marker.size()).trimmed();
}

SubmitRequest makeRequest(const SiteTable& sites, SiteKind kind, const QString& path, QList<QueryPair> pairs)
{
    return SubmitRequest { kind, sites.baseAddress(kind), path, std::move(pairs) };
}

// A pair whose value is fixed by the request format or the view address.
QueryPair fixed(const char* name, const QString& value)
{
    return { QString::fromLatin1(name), value, std::nullopt };
}

// A pair whose value is the ad's field.
QueryPair from(const char* name, const AdFields& ad, AdField field)
{
    return { QString::fromLatin1(name), ad.value(field), field };
}

} // namespace

QString SubmitRequest::text() const
{
    QString out = base + path;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        out += i == 0 ? u'?' : u'&';
        out += pairs[i].name;
        out += u'=';
        out += pairs[i].value;
    }
    return out;
}

QByteArray SubmitRequest::wireForm(const CodePage& codePage) const
{
    // The base and the fixed path are plain ASCII address text; names are
    // fixed ASCII words. Only the values need encoding.
    QByteArray out = (base + path).toUtf8();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        out += i == 0 ? '?' : '&';
        out += codePage.formEncode(pairs[i].name);
        out += '=';
        out += codePage.formEncode(pairs[i].value);
    }
    return out;
}

QUrl SubmitRequest::wireUrl(const CodePage& codePage) const
{
    return QUrl::fromEncoded(wireForm(codePage), QUrl::StrictMode);
}

std::optional<SubmitRequest> BuildSubmitRequest(const SiteTable& sites, const QString& viewAddress, const AdFields& ad)
{
    const QString& v = viewAddress;

    // 1. A link catalogue board: db and category from the pieces between "&".
    if (v.contains(sites.baseAddress(SiteKind::LinkCatalogue), Qt::CaseInsensitive)) {
        QString db;
        QString category = QStringLiteral("1");
        for (const QString& piece : v.split(u'&')) {
            if (auto value = cutAfter(piece, u"db="))
                db = *value;
            else if (auto cat = cutAfter(piece, u"category="))
                category = *cat;
        }
        if (db.isEmpty() || category.isEmpty())
            return std::nullopt;
        return makeRequest(sites, SiteKind::LinkCatalogue, QString(),
            { fixed("action", QStringLiteral("add_links")), fixed("db", db), fixed("Category", category),
                from("Name", ad, AdField::Name), from("Address", ad, AdField::Address),
                from("EMail", ad, AdField::EMail), from("Phone", ad, AdField::Phone), from("Fax", ad, AdField::Fax),
                from("Homepage", ad, AdField::WWW), from("Description", ad, AdField::Desc) });
    }

    // 2. The trade board takes no request (its prefix also holds the
    // guestbook host's "cgi-bin/" when both share a host).
    if (sites.matches(SiteKind::TradeBoard, v))
        return std::nullopt;

    // 3. A guestbook host board: the id after "id=".
    if (sites.matches(SiteKind::GuestbookHost, v)) {
        const QString id = cutAfter(v, u"id=").value_or(QString());
        if (id.isEmpty())
            return std::nullopt;
        return makeRequest(sites, SiteKind::GuestbookHost, QStringLiteral("cgi-bin/gb_add"),
            { fixed("action", QStringLiteral("add")), fixed("id", id), from("name", ad, AdField::Name),
                from("email", ad, AdField::EMail), from("message", ad, AdField::Desc) });
    }

    // 4. A metal exchange board: the board number after "tab=" ("0" included).
    if (v.contains(sites.baseAddress(SiteKind::MetalExchange), Qt::CaseInsensitive)) {
        const QString board = cutAfter(v, u"tab=").value_or(QString());
        if (board.isEmpty())
            return std::nullopt;
        return makeRequest(sites, SiteKind::MetalExchange, QStringLiteral("message.php"),
            { fixed("update_type", QStringLiteral("insert")), fixed("board", board), from("name", ad, AdField::Name),
                from("e_mail", ad, AdField::EMail), from("phones", ad, AdField::Phone),
                from("address", ad, AdField::Address), fixed("contact_to", QString()),
                from("message", ad, AdField::Desc) });
    }

    // 5. Every other kind takes no request.
    return std::nullopt;
}

QString BuildSubmitURL(const SiteTable& sites, const QString& viewAddress, const AdFields& ad)
{
    const auto request = BuildSubmitRequest(sites, viewAddress, ad);
    return request ? request->text() : QString();
}

SubmitOutcome SubmitAd(const AdFields& ad, const Checklist& boxes, const SiteTable& sites)
{
    SubmitOutcome outcome;
    // The checks first; the first failing one ends the submit.
    outcome.failedCheck = CheckAd(ad, AdCheck::Submit);
    if (!outcome.passed())
        return outcome;
    // Then one request per visible, ticked box whose board takes one.
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        const ChecklistBox& box = boxes[i];
        if (!box.visible || !box.ticked)
            continue;
        if (auto request = BuildSubmitRequest(sites, box.viewAddress, ad))
            outcome.requests.append({ QString::number(i), box.caption, std::move(*request), box.viewAddress });
        else
            outcome.passedOver.append(
                { QString::number(i), box.caption, box.viewAddress, passOverReason(sites, box.viewAddress) });
    }
    return outcome;
}

QString passOverReason(const SiteTable& sites, const QString& viewAddress)
{
    // A board of a kind that takes requests lacks only the value its
    // address should carry; every other board takes none at all.
    // The same order of looks as BuildSubmitRequest.
    const bool takesRequests = viewAddress.contains(sites.baseAddress(SiteKind::LinkCatalogue), Qt::CaseInsensitive)
        || (!sites.matches(SiteKind::TradeBoard, viewAddress)
            && (sites.matches(SiteKind::GuestbookHost, viewAddress)
                || viewAddress.contains(sites.baseAddress(SiteKind::MetalExchange), Qt::CaseInsensitive)));
    if (takesRequests)
        return QStringLiteral("в адресе доски нет её номера, запрос составить нельзя");
    return QStringLiteral("эта доска не принимает объявления из программы");
}

QList<OutgoingRequest> encodeForBoards(const SubmitRequests& requests, const BoardCodepages& codePages)
{
    QList<OutgoingRequest> outgoing;
    outgoing.reserve(requests.size());
    for (const RequestEntry& entry : requests)
        outgoing.append({ entry, entry.request.wireUrl(codePages.codePage(entry.request.kind)) });
    return outgoing;
}

} // namespace nivaro
