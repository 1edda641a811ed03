#pragma once

#include <QString>

namespace nivaro {

// The eight fields of an ad, in the composer's order.
enum class AdField { Name, City, Address, Phone, Fax, EMail, WWW, Desc };
inline constexpr AdField AllAdFields[] = { AdField::Name, AdField::City, AdField::Address, AdField::Phone, AdField::Fax,
    AdField::EMail, AdField::WWW, AdField::Desc };

// The field's name as its label in the composer shows it, without the colon:
// "Имя", "E-Mail", "Объявление". Messages about a field name it so.
QString fieldLabel(AdField field);

// The eight fields of one advertisement as the composer's properties return
// them: blanks trimmed at both ends, the ad text on one line.
struct AdFields
{
    QString name;
    QString city;
    QString address;
    QString phone;
    QString fax;
    QString email;
    QString www;
    QString desc;

    const QString& value(AdField field) const;

    // A one-line field's text as its property reads it: spaces trimmed at
    // both ends (other blanks, a tab or a no-break space, are text).
    static QString readField(const QString& text);
    // The ad text as its property reads it: every line break removed (the
    // lines run together with nothing between them), then blanks trimmed.
    // "\r\n" is the break of the original text boxes; a lone "\n" or "\r"
    // is removed too, so that no line break can ever reach a request or the
    // archive file.
    static QString readDescription(const QString& text);
};

// Which checks an ad must pass: sending needs a phone, saving does not.
enum class AdCheck { Submit, Save };

// The message of the first check that `ad` fails, in the fixed order name,
// city, e-mail present, e-mail form, phone (submit only), ad text; an empty
// string when every check passes.
QString CheckAd(const AdFields& ad, AdCheck check);

} // namespace nivaro
