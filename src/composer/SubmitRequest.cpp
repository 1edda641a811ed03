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

SubmitRequest makeRequest(const SiteTable& sites, SiteKind kind, const QString& path,
                          QList<QPair<QString, QString>> pairs)
{
    return SubmitRequest { kind, sites.baseAddress(kind), path, std::move(pairs) };
}

} // namespace

QString SubmitRequest::text() const
{
    QString out = base + path;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        out += i == 0 ? u'?' : u'&';
        out += pairs[i].first;
        out += u'=';
        out += pairs[i].second;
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
        out += codePage.formEncode(pairs[i].first);
        out += '=';
        out += codePage.formEncode(pairs[i].second);
    }
    return out;
}

QUrl SubmitRequest::wireUrl(const CodePage& codePage) const
{
    return QUrl::fromEncoded(wireForm(codePage), QUrl::StrictMode);
}

std::optional<SubmitRequest> BuildSubmitRequest(const SiteTable& sites, const QString& viewAddress,
                                                const AdFields& ad)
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
                           { { QStringLiteral("action"), QStringLiteral("add_links") },
                             { QStringLiteral("db"), db },
                             { QStringLiteral("Category"), category },
                             { QStringLiteral("Name"), ad.name },
                             { QStringLiteral("Address"), ad.address },
                             { QStringLiteral("EMail"), ad.email },
                             { QStringLiteral("Phone"), ad.phone },
                             { QStringLiteral("Fax"), ad.fax },
                             { QStringLiteral("Homepage"), ad.www },
                             { QStringLiteral("Description"), ad.desc } });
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
                           { { QStringLiteral("action"), QStringLiteral("add") },
                             { QStringLiteral("id"), id },
                             { QStringLiteral("name"), ad.name },
                             { QStringLiteral("email"), ad.email },
                             { QStringLiteral("message"), ad.desc } });
    }

    // 4. A metal exchange board: the board number after "tab=" ("0" included).
    if (v.contains(sites.baseAddress(SiteKind::MetalExchange), Qt::CaseInsensitive)) {
        const QString board = cutAfter(v, u"tab=").value_or(QString());
        if (board.isEmpty())
            return std::nullopt;
        return makeRequest(sites, SiteKind::MetalExchange, QStringLiteral("message.php"),
                           { { QStringLiteral("update_type"), QStringLiteral("insert") },
                             { QStringLiteral("board"), board },
                             { QStringLiteral("name"), ad.name },
                             { QStringLiteral("e_mail"), ad.email },
                             { QStringLiteral("phones"), ad.phone },
                             { QStringLiteral("address"), ad.address },
                             { QStringLiteral("contact_to"), QString() },
                             { QStringLiteral("message"), ad.desc } });
    }

    // 5. Every other kind takes no request.
    return std::nullopt;
}

QString BuildSubmitURL(const SiteTable& sites, const QString& viewAddress, const AdFields& ad)
{
    const auto request = BuildSubmitRequest(sites, viewAddress, ad);
    return request ? request->text() : QString();
}

SubmitOutcome SubmitAd(const AdFields& ad, const std::array<ChecklistBox, 12>& boxes,
                       const SiteTable& sites)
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
    }
    return outcome;
}

} // namespace nivaro
