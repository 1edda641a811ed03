/*
 * Cuts an encoded query or form body into name and value pairs and answers lookups on them by
 * exact name. The raw bytes are split at "&" and "=" before percentDecode runs, so an escaped
 * "%26" or "%3D" stays part of a name or value. The unescaped bytes are turned into text last,
 * since one character may be spread over several escapes.
 */
#include "sampleboards/FormFields.h"

#include <QStringDecoder>

namespace nivaro::sample {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray percentDecode(QByteArrayView text, PlusSign plus)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plus == PlusSign::IsBlank) {
            out.append(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // Both digits are known to be valid here: "%CF" gives 12 * 16 + 15 = 207, one byte,
            // which in some charsets is only part of a character.
            out.append(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

QByteArray charsetOf(QByteArrayView contentType)
{
    const QByteArray lower = contentType.toByteArray().toLower();
    const qsizetype at = lower.indexOf("charset=");
    if (at < 0)
        return {};
    QByteArray value = lower.mid(at + 8);
    const qsizetype end = value.indexOf(';');
    if (end >= 0)
        value.truncate(end);
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

FormFields FormFields::parse(QByteArrayView encoded, QByteArrayView charset)
{
    QStringDecoder decoder(charset.isEmpty() ? "windows-1251" : charset.toByteArray().constData());
    // A charset name the decoder does not know must not make the request unreadable.
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1251");
    auto decode = [&decoder](QByteArrayView bytes) { return decoder.decode(percentDecode(bytes)).operator QString(); };

    FormFields fields;
    // Holds the bytes that the views in the loop below point into.
    const QList<QByteArray> pieces = encoded.toByteArray().split('&');
    for (QByteArrayView piece : pieces) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            fields.m_pairs.append({ decode(piece), QString() });
        else
            fields.m_pairs.append({ decode(piece.first(eq)), decode(piece.sliced(eq + 1)) });
    }
    return fields;
}

QString FormFields::value(QStringView name) const
{
    for (const auto& [key, value] : m_pairs) {
        if (key == name)
            return value;
    }
    return {};
}

bool FormFields::contains(QStringView name) const
{
    for (const auto& pair : m_pairs) {
        if (pair.first == name)
            return true;
    }
    return false;
}

} // namespace nivaro::sample
