/*
 * Turns plain text into page markup, and a finished page into bytes. escapeHtml has to come first
 * and encodePage last: encodePage writes "&#...;" references of its own, whose "&" a later
 * escapeHtml would by default turn into "&amp;". encodePage leaves markup as it is, so it does not
 * replace the escaping. For windows-1251 it checks each code unit against a table that is built on
 * first use and then shared by all calls.
 */
#include "sampleboards/HtmlText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace nivaro::sample {

namespace {

// Which UTF-16 code units windows-1251 can write: the 256 characters its bytes
// decode to (the undefined byte 0x98 decodes to the replacement character,
// which is then excluded).
const std::array<bool, 0x10000>& windows1251Repertoire()
{
    // One entry for each possible 16-bit code unit, so a lookup by QChar::unicode() needs no range
    // check.
    static const std::array<bool, 0x10000> table = [] {
        std::array<bool, 0x10000> t {};
        QStringDecoder decoder("windows-1251");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString c = decoder.decode(QByteArrayView(&byte, 1));
            if (c.size() == 1 && c.at(0) != QChar::ReplacementCharacter)
                t[c.at(0).unicode()] = true;
        }
        return t;
    }();
    return table;
}

// The length of the well-formed numeric character reference of a character
// ("&#179;", "&#xB3;") that starts at `i`, or 0.
qsizetype numericReferenceAt(QStringView text, qsizetype i)
{
    if (text.mid(i, 2) != u"&#")
        return 0;
    qsizetype j = i + 2;
    const bool hex = j < text.size() && (text[j] == u'x' || text[j] == u'X');
    if (hex)
        ++j;
    const qsizetype digitsFrom = j;
    auto isDigit = [hex](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (hex && ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')));
    };
    // At most eight digits are read, so that even a hexadecimal number fits in 32 bits. With a
    // ninth digit the next character is not ";" and the text does not count as a reference.
    while (j < text.size() && j - digitsFrom < 8 && isDigit(text[j]))
        ++j;
    if (j == digitsFrom || j >= text.size() || text[j] != u';')
        return 0;
    bool ok = false;
    const uint codePoint = text.mid(digitsFrom, j - digitsFrom).toUInt(&ok, hex ? 16 : 10);
    // Zero, surrogates and numbers above 0x10FFFF name no character; their "&" is then escaped
    // like any other.
    const bool character
        = ok && codePoint > 0 && codePoint <= 0x10FFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF);
    // The length includes the ";": for "&#179;" at 0, j stops at 5 and the result is 6.
    return character ? j + 1 - i : 0;
}

} // namespace

QByteArray charsetName(Charset charset)
{
    return charset == Charset::Utf8 ? QByteArrayLiteral("utf-8") : QByteArrayLiteral("windows-1251");
}

QString escapeHtml(QStringView text, NumericReferences references)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'&' && references == NumericReferences::Kept) {
            if (const qsizetype n = numericReferenceAt(text, i)) {
                out += text.mid(i, n);
                // The loop's own ++i takes the last step past the reference.
                i += n - 1;
                continue;
            }
        }
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        case '\r':
            // A CR LF pair is one line break and gives a single <br>.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QLatin1String("<br>");
            break;
        case '\n':
            out += QLatin1String("<br>");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray encodePage(QStringView page, Charset charset)
{
    if (charset == Charset::Utf8)
        return page.toUtf8();

    const auto& repertoire = windows1251Repertoire();
    QString representable;
    representable.reserve(page.size());
    for (qsizetype i = 0; i < page.size(); ++i) {
        const QChar c = page[i];
        // A surrogate pair is one character and needs one reference: D83D DE00 becomes
        // "&#128512;", not two numbers.
        if (c.isHighSurrogate() && i + 1 < page.size() && page[i + 1].isLowSurrogate()) {
            representable += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, page[i + 1]));
            ++i;
        } else if (c.isSurrogate() || !repertoire[c.unicode()]) {
            representable += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            representable += c;
        }
    }
    // By now the text holds only characters the code page has, as the references themselves are
    // plain ASCII, so the encoder has nothing to replace.
    QStringEncoder encoder("windows-1251");
    return encoder.encode(representable);
}

} // namespace nivaro::sample
