#include "composer/CodePage.h"

#include <QList>
#include <QStringEncoder>

namespace nivaro {

namespace {

// The length of the code point that starts at `i` (1, or 2 for a surrogate pair).
qsizetype codePointLength(QStringView text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return 2;
    return 1;
}

bool isFormSafe(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
        || c == '.' || c == '_';
}

} // namespace

CodePage::CodePage(const QString& name)
    : m_name(name)
{
    const QByteArray latin = name.toLatin1();
    m_valid = !name.isEmpty() && QStringEncoder(latin.constData()).isValid();
}

std::optional<qsizetype> CodePage::firstUnencodable(QStringView text) const
{
    // With an unknown name no character can be held, so any text but an empty one fails at index
    // 0.
    if (!m_valid)
        return text.isEmpty() ? std::nullopt : std::optional<qsizetype>(0);
    const QByteArray latin = m_name.toLatin1();
    {
        // The whole text at once first: the usual case, and the fast one.
        QStringEncoder encoder(latin.constData(), QStringConverter::Flag::Stateless);
        const QByteArray whole = encoder.encode(text);
        if (!encoder.hasError())
            return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = codePointLength(text, i);
        // A fresh encoder for each character starts with no error recorded, so an error belongs to
        // this character alone.
        QStringEncoder encoder(latin.constData(), QStringConverter::Flag::Stateless);
        const QByteArray one = encoder.encode(text.mid(i, n));
        if (encoder.hasError())
            return i;
        i += n;
    }
    return std::nullopt;
}

QByteArray CodePage::characterReference(char32_t codePoint)
{
    return "&#" + QByteArray::number(static_cast<quint32>(codePoint)) + ';';
}

QByteArray CodePage::formEncode(QStringView text) const
{
    const QByteArray latin = m_name.toLatin1();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = codePointLength(text, i);
        const QStringView one = text.mid(i, n);
        QStringEncoder encoder(latin.constData(), QStringConverter::Flag::Stateless);
        const QByteArray encoded = encoder.encode(one);
        // With an invalid code page even ASCII becomes a reference: "A" gives "&#65;", which the
        // second pass turns into "%26%2365%3B".
        if (encoder.hasError() || !m_valid)
            bytes += characterReference(one.toUcs4().value(0));
        else
            bytes += encoded;
        i += n;
    }

    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char c : std::as_const(bytes)) {
        if (isFormSafe(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // A plain char may be signed, and a negative value would index outside the digits.
            // Byte 0xCF gives "%CF".
            const auto u = static_cast<unsigned char>(c);
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    return out;
}

} // namespace nivaro
