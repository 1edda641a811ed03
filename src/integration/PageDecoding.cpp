#include "integration/PageDecoding.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUtf8StringView>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nivaro {

namespace {

struct Label
{
    const char* label;
    const char* encoding;
};

// Every label of the web's encoding table, with the encoding it names.
constexpr Label Labels[] = {
    { "unicode-1-1-utf-8", "UTF-8" },
    { "unicode11utf8", "UTF-8" },
    { "unicode20utf8", "UTF-8" },
    { "utf-8", "UTF-8" },
    { "utf8", "UTF-8" },
    { "x-unicode20utf8", "UTF-8" },

    { "866", "IBM866" },
    { "cp866", "IBM866" },
    { "csibm866", "IBM866" },
    { "ibm866", "IBM866" },

    { "csisolatin2", "ISO-8859-2" },
    { "iso-8859-2", "ISO-8859-2" },
    { "iso-ir-101", "ISO-8859-2" },
    { "iso8859-2", "ISO-8859-2" },
    { "iso88592", "ISO-8859-2" },
    { "iso_8859-2", "ISO-8859-2" },
    { "iso_8859-2:1987", "ISO-8859-2" },
    { "l2", "ISO-8859-2" },
    { "latin2", "ISO-8859-2" },

    { "csisolatin3", "ISO-8859-3" },
    { "iso-8859-3", "ISO-8859-3" },
    { "iso-ir-109", "ISO-8859-3" },
    { "iso8859-3", "ISO-8859-3" },
    { "iso88593", "ISO-8859-3" },
    { "iso_8859-3", "ISO-8859-3" },
    { "iso_8859-3:1988", "ISO-8859-3" },
    { "l3", "ISO-8859-3" },
    { "latin3", "ISO-8859-3" },

    { "csisolatin4", "ISO-8859-4" },
    { "iso-8859-4", "ISO-8859-4" },
    { "iso-ir-110", "ISO-8859-4" },
    { "iso8859-4", "ISO-8859-4" },
    { "iso88594", "ISO-8859-4" },
    { "iso_8859-4", "ISO-8859-4" },
    { "iso_8859-4:1988", "ISO-8859-4" },
    { "l4", "ISO-8859-4" },
    { "latin4", "ISO-8859-4" },

    { "csisolatincyrillic", "ISO-8859-5" },
    { "cyrillic", "ISO-8859-5" },
    { "iso-8859-5", "ISO-8859-5" },
    { "iso-ir-144", "ISO-8859-5" },
    { "iso8859-5", "ISO-8859-5" },
    { "iso88595", "ISO-8859-5" },
    { "iso_8859-5", "ISO-8859-5" },
    { "iso_8859-5:1988", "ISO-8859-5" },

    { "arabic", "ISO-8859-6" },
    { "asmo-708", "ISO-8859-6" },
    { "csiso88596e", "ISO-8859-6" },
    { "csiso88596i", "ISO-8859-6" },
    { "csisolatinarabic", "ISO-8859-6" },
    { "ecma-114", "ISO-8859-6" },
    { "iso-8859-6", "ISO-8859-6" },
    { "iso-8859-6-e", "ISO-8859-6" },
    { "iso-8859-6-i", "ISO-8859-6" },
    { "iso-ir-127", "ISO-8859-6" },
    { "iso8859-6", "ISO-8859-6" },
    { "iso88596", "ISO-8859-6" },
    { "iso_8859-6", "ISO-8859-6" },
    { "iso_8859-6:1987", "ISO-8859-6" },

    { "csisolatingreek", "ISO-8859-7" },
    { "ecma-118", "ISO-8859-7" },
    { "elot_928", "ISO-8859-7" },
    { "greek", "ISO-8859-7" },
    { "greek8", "ISO-8859-7" },
    { "iso-8859-7", "ISO-8859-7" },
    { "iso-ir-126", "ISO-8859-7" },
    { "iso8859-7", "ISO-8859-7" },
    { "iso88597", "ISO-8859-7" },
    { "iso_8859-7", "ISO-8859-7" },
    { "iso_8859-7:1987", "ISO-8859-7" },
    { "sun_eu_greek", "ISO-8859-7" },

    { "csiso88598e", "ISO-8859-8" },
    { "csisolatinhebrew", "ISO-8859-8" },
    { "hebrew", "ISO-8859-8" },
    { "iso-8859-8", "ISO-8859-8" },
    { "iso-8859-8-e", "ISO-8859-8" },
    { "iso-ir-138", "ISO-8859-8" },
    { "iso8859-8", "ISO-8859-8" },
    { "iso88598", "ISO-8859-8" },
    { "iso_8859-8", "ISO-8859-8" },
    { "iso_8859-8:1988", "ISO-8859-8" },
    { "visual", "ISO-8859-8" },

    { "csiso88598i", "ISO-8859-8-I" },
    { "iso-8859-8-i", "ISO-8859-8-I" },
    { "logical", "ISO-8859-8-I" },

    { "csisolatin6", "ISO-8859-10" },
    { "iso-8859-10", "ISO-8859-10" },
    { "iso-ir-157", "ISO-8859-10" },
    { "iso8859-10", "ISO-8859-10" },
    { "iso885910", "ISO-8859-10" },
    { "l6", "ISO-8859-10" },
    { "latin6", "ISO-8859-10" },

    { "iso-8859-13", "ISO-8859-13" },
    { "iso8859-13", "ISO-8859-13" },
    { "iso885913", "ISO-8859-13" },

    { "iso-8859-14", "ISO-8859-14" },
    { "iso8859-14", "ISO-8859-14" },
    { "iso885914", "ISO-8859-14" },

    { "csisolatin9", "ISO-8859-15" },
    { "iso-8859-15", "ISO-8859-15" },
    { "iso8859-15", "ISO-8859-15" },
    { "iso885915", "ISO-8859-15" },
    { "iso_8859-15", "ISO-8859-15" },
    { "l9", "ISO-8859-15" },

    { "iso-8859-16", "ISO-8859-16" },

    { "cskoi8r", "KOI8-R" },
    { "koi", "KOI8-R" },
    { "koi8", "KOI8-R" },
    { "koi8-r", "KOI8-R" },
    { "koi8_r", "KOI8-R" },

    { "koi8-ru", "KOI8-U" },
    { "koi8-u", "KOI8-U" },

    { "csmacintosh", "macintosh" },
    { "mac", "macintosh" },
    { "macintosh", "macintosh" },
    { "x-mac-roman", "macintosh" },

    { "dos-874", "windows-874" },
    { "iso-8859-11", "windows-874" },
    { "iso8859-11", "windows-874" },
    { "iso885911", "windows-874" },
    { "tis-620", "windows-874" },
    { "windows-874", "windows-874" },

    { "cp1250", "windows-1250" },
    { "windows-1250", "windows-1250" },
    { "x-cp1250", "windows-1250" },

    { "cp1251", "windows-1251" },
    { "windows-1251", "windows-1251" },
    { "x-cp1251", "windows-1251" },

    { "ansi_x3.4-1968", "windows-1252" },
    { "ascii", "windows-1252" },
    { "cp1252", "windows-1252" },
    { "cp819", "windows-1252" },
    { "csisolatin1", "windows-1252" },
    { "ibm819", "windows-1252" },
    { "iso-8859-1", "windows-1252" },
    { "iso-ir-100", "windows-1252" },
    { "iso8859-1", "windows-1252" },
    { "iso88591", "windows-1252" },
    { "iso_8859-1", "windows-1252" },
    { "iso_8859-1:1987", "windows-1252" },
    { "l1", "windows-1252" },
    { "latin1", "windows-1252" },
    { "us-ascii", "windows-1252" },
    { "windows-1252", "windows-1252" },
    { "x-cp1252", "windows-1252" },

    { "cp1253", "windows-1253" },
    { "windows-1253", "windows-1253" },
    { "x-cp1253", "windows-1253" },

    { "cp1254", "windows-1254" },
    { "csisolatin5", "windows-1254" },
    { "iso-8859-9", "windows-1254" },
    { "iso-ir-148", "windows-1254" },
    { "iso8859-9", "windows-1254" },
    { "iso88599", "windows-1254" },
    { "iso_8859-9", "windows-1254" },
    { "iso_8859-9:1989", "windows-1254" },
    { "l5", "windows-1254" },
    { "latin5", "windows-1254" },
    { "windows-1254", "windows-1254" },
    { "x-cp1254", "windows-1254" },

    { "cp1255", "windows-1255" },
    { "windows-1255", "windows-1255" },
    { "x-cp1255", "windows-1255" },

    { "cp1256", "windows-1256" },
    { "windows-1256", "windows-1256" },
    { "x-cp1256", "windows-1256" },

    { "cp1257", "windows-1257" },
    { "windows-1257", "windows-1257" },
    { "x-cp1257", "windows-1257" },

    { "cp1258", "windows-1258" },
    { "windows-1258", "windows-1258" },
    { "x-cp1258", "windows-1258" },

    { "x-mac-cyrillic", "x-mac-cyrillic" },
    { "x-mac-ukrainian", "x-mac-cyrillic" },

    { "chinese", "GBK" },
    { "csgb2312", "GBK" },
    { "csiso58gb231280", "GBK" },
    { "gb2312", "GBK" },
    { "gb_2312", "GBK" },
    { "gb_2312-80", "GBK" },
    { "gbk", "GBK" },
    { "iso-ir-58", "GBK" },
    { "x-gbk", "GBK" },

    { "gb18030", "gb18030" },

    { "big5", "Big5" },
    { "big5-hkscs", "Big5" },
    { "cn-big5", "Big5" },
    { "csbig5", "Big5" },
    { "x-x-big5", "Big5" },

    { "cseucpkdfmtjapanese", "EUC-JP" },
    { "euc-jp", "EUC-JP" },
    { "x-euc-jp", "EUC-JP" },

    { "csiso2022jp", "ISO-2022-JP" },
    { "iso-2022-jp", "ISO-2022-JP" },

    { "csshiftjis", "Shift_JIS" },
    { "ms932", "Shift_JIS" },
    { "ms_kanji", "Shift_JIS" },
    { "shift-jis", "Shift_JIS" },
    { "shift_jis", "Shift_JIS" },
    { "sjis", "Shift_JIS" },
    { "windows-31j", "Shift_JIS" },
    { "x-sjis", "Shift_JIS" },

    { "cseuckr", "EUC-KR" },
    { "csksc56011987", "EUC-KR" },
    { "euc-kr", "EUC-KR" },
    { "iso-ir-149", "EUC-KR" },
    { "korean", "EUC-KR" },
    { "ks_c_5601-1987", "EUC-KR" },
    { "ks_c_5601-1989", "EUC-KR" },
    { "ksc5601", "EUC-KR" },
    { "ksc_5601", "EUC-KR" },
    { "windows-949", "EUC-KR" },

    // Encodings that were used to smuggle markup past filters: the table
    // reads them as one replacement character.
    { "csiso2022kr", "replacement" },
    { "hz-gb-2312", "replacement" },
    { "iso-2022-cn", "replacement" },
    { "iso-2022-cn-ext", "replacement" },
    { "iso-2022-kr", "replacement" },
    { "replacement", "replacement" },

    { "unicodefffe", "UTF-16BE" },
    { "utf-16be", "UTF-16BE" },

    { "csunicode", "UTF-16LE" },
    { "iso-10646-ucs-2", "UTF-16LE" },
    { "ucs-2", "UTF-16LE" },
    { "unicode", "UTF-16LE" },
    { "unicodefeff", "UTF-16LE" },
    { "utf-16", "UTF-16LE" },
    { "utf-16le", "UTF-16LE" },

    { "x-user-defined", "x-user-defined" },
};

// The converters (ICU's names) that read an encoding of the table the way it
// is defined there; the table's own name where ICU knows it by that name.
struct Converter
{
    const char* encoding;
    const char* converter;
};
constexpr Converter Converters[] = {
    { "IBM866", "ibm-866" },
    // Logical and visual Hebrew differ in display order only, not in bytes.
    { "ISO-8859-8-I", "ISO-8859-8" },
    // The table's EUC-KR is Windows' extended form of it.
    { "EUC-KR", "windows-949" },
};

bool isAsciiWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isAsciiWhitespace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isAsciiWhitespace(text.back()))
        text.chop(1);
    return text;
}

bool equalsIgnoringCase(QByteArrayView text, const char* lower)
{
    qsizetype i = 0;
    for (; i < text.size() && lower[i]; ++i) {
        if (asciiLower(text[i]) != lower[i])
            return false;
    }
    return i == text.size() && !lower[i];
}

// ISO-8859-16's upper half, from 0xA0 on; its lower half and C1 range are
// those of Latin-1. ICU has no converter for it.
constexpr std::array<char16_t, 96> Iso8859_16 = {
    0x00A0,
    0x0104,
    0x0105,
    0x0141,
    0x20AC,
    0x201E,
    0x0160,
    0x00A7,
    0x0161,
    0x00A9,
    0x0218,
    0x00AB,
    0x0179,
    0x00AD,
    0x017A,
    0x017B,
    0x00B0,
    0x00B1,
    0x010C,
    0x0142,
    0x017D,
    0x201D,
    0x00B6,
    0x00B7,
    0x017E,
    0x010D,
    0x0219,
    0x00BB,
    0x0152,
    0x0153,
    0x0178,
    0x017C,
    0x00C0,
    0x00C1,
    0x00C2,
    0x0102,
    0x00C4,
    0x0106,
    0x00C6,
    0x00C7,
    0x00C8,
    0x00C9,
    0x00CA,
    0x00CB,
    0x00CC,
    0x00CD,
    0x00CE,
    0x00CF,
    0x0110,
    0x0143,
    0x00D2,
    0x00D3,
    0x00D4,
    0x0150,
    0x00D6,
    0x015A,
    0x0170,
    0x00D9,
    0x00DA,
    0x00DB,
    0x00DC,
    0x0118,
    0x021A,
    0x00DF,
    0x00E0,
    0x00E1,
    0x00E2,
    0x0103,
    0x00E4,
    0x0107,
    0x00E6,
    0x00E7,
    0x00E8,
    0x00E9,
    0x00EA,
    0x00EB,
    0x00EC,
    0x00ED,
    0x00EE,
    0x00EF,
    0x0111,
    0x0144,
    0x00F2,
    0x00F3,
    0x00F4,
    0x0151,
    0x00F6,
    0x015B,
    0x0171,
    0x00F9,
    0x00FA,
    0x00FB,
    0x00FC,
    0x0119,
    0x021B,
    0x00FF,
};

QString decodeIso8859_16(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte < 0xA0 ? char16_t(byte) : Iso8859_16[byte - 0xA0]);
    }
    return text;
}

// ASCII, and the other bytes kept apart in a private-use block.
QString decodeUserDefined(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte < 0x80 ? char16_t(byte) : char16_t(0xF780 + byte - 0x80));
    }
    return text;
}

QString decodeWith(const char* converter, QByteArrayView bytes)
{
    QStringDecoder decoder(converter, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

// The length of the character that starts at `at` in a multi-byte
// encoding, as far as the bytes go.
using SequenceLength = qsizetype (*)(QByteArrayView bytes, qsizetype at);
// What the web reads a whole character as where ICU reads it otherwise;
// empty where the two agree.
using WebReading = QString (*)(QByteArrayView character);

// `bytes` decoded by ICU's `converter`, but the characters on which the web
// differs read the web's way.
QString decodeMultiByte(QByteArrayView bytes, const char* converter, SequenceLength length, WebReading web)
{
    QString text;
    qsizetype start = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype n = qMin(length(bytes, at), bytes.size() - at);
        const QString reading = web(bytes.sliced(at, n));
        if (!reading.isEmpty()) {
            text += decodeWith(converter, bytes.sliced(start, at - start));
            text += reading;
            start = at + n;
        }
        at += n;
    }
    if (start == 0)
        return decodeWith(converter, bytes);
    text += decodeWith(converter, bytes.sliced(start));
    return text;
}

unsigned char byteAt(QByteArrayView bytes, qsizetype at)
{
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
}

// GB18030: a lead byte starts a pair, or four bytes (lead, digit, byte from
// 0x81 to 0xFE, digit). A lead byte whose next bytes fit neither is an error
// on its own, and what follows it is read afresh, as browsers read it: an
// ASCII byte after it stands for itself, and a four-byte run cut short does
// not swallow the characters after it. A byte 0x80 standing alone is the
// euro sign, as in Windows' code page 936; ICU reads it as an error.
qsizetype gb18030Length(QByteArrayView bytes, qsizetype at)
{
    const unsigned char lead = byteAt(bytes, at);
    if (lead < 0x81 || lead == 0xFF)
        return 1;
    const unsigned char second = byteAt(bytes, at + 1);
    if (second >= 0x30 && second <= 0x39) {
        const unsigned char third = byteAt(bytes, at + 2);
        const unsigned char fourth = byteAt(bytes, at + 3);
        return third >= 0x81 && third <= 0xFE && fourth >= 0x30 && fourth <= 0x39 ? 4 : 1;
    }
    return second < 0x40 || second == 0x7F ? 1 : 2;
}

QString gb18030Reading(QByteArrayView character)
{
    return character == "\x80" ? QString(QChar(0x20AC)) : QString();
}

// Shift_JIS: a lead byte and the byte after it, unless that is ASCII, which
// stands for itself. Alone, 0x80 is U+0080 and 0xA0 and 0xFD to 0xFF are
// errors, where ICU gives a control character.
qsizetype shiftJisLength(QByteArrayView bytes, qsizetype at)
{
    const unsigned char lead = byteAt(bytes, at);
    const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    return isLead && byteAt(bytes, at + 1) >= 0x80 ? 2 : 1;
}

QString shiftJisReading(QByteArrayView character)
{
    if (character.size() != 1)
        return {};
    const auto byte = static_cast<unsigned char>(character[0]);
    if (byte == 0x80)
        return QString(QChar(0x80));
    if (byte == 0xA0 || byte >= 0xFD)
        return QString(QChar::ReplacementCharacter);
    return {};
}

// Big5: a lead byte and the byte after it, unless that is ASCII. Four pairs
// are a letter with a combining mark, two characters, which ICU reads as
// private-use characters.
qsizetype big5Length(QByteArrayView bytes, qsizetype at)
{
    const unsigned char lead = byteAt(bytes, at);
    return lead >= 0x81 && lead <= 0xFE && byteAt(bytes, at + 1) >= 0x40 ? 2 : 1;
}

QString big5Reading(QByteArrayView character)
{
    if (character == "\x88\x62")
        return QStringLiteral("\u00CA\u0304");
    if (character == "\x88\x64")
        return QStringLiteral("\u00CA\u030C");
    if (character == "\x88\xA3")
        return QStringLiteral("\u00EA\u0304");
    if (character == "\x88\xA5")
        return QStringLiteral("\u00EA\u030C");
    return {};
}

// KOI8-U as the web reads it: it takes in KOI8-RU's Belarusian letters at
// 0xAE and 0xBE, where ICU keeps box-drawing characters.
QString decodeKoi8U(QByteArrayView bytes)
{
    QString text = decodeWith("KOI8-U", bytes);
    if (text.size() != bytes.size())
        return text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\xAE')
            text[i] = QChar(0x045E);
        else if (bytes[i] == '\xBE')
            text[i] = QChar(0x040E);
    }
    return text;
}

bool startsWithIgnoringCase(QByteArrayView text, qsizetype at, const char* lower)
{
    for (qsizetype i = 0; lower[i]; ++i) {
        if (at + i >= text.size() || asciiLower(text[at + i]) != lower[i])
            return false;
    }
    return true;
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The charset named in a Content-Type value ("text/html; charset=koi8-r");
// empty when it names none.
QByteArray charsetOfContent(QByteArrayView content)
{
    qsizetype at = 0;
    while (true) {
        qsizetype found = -1;
        for (qsizetype i = at; i + 7 <= content.size(); ++i) {
            if (startsWithIgnoringCase(content, i, "charset")) {
                found = i;
                break;
            }
        }
        if (found < 0)
            return {};
        at = found + 7;
        while (at < content.size() && isAsciiWhitespace(content[at]))
            ++at;
        if (at < content.size() && content[at] == '=')
            break;
        // "charset" not followed by "=": look for the next one from here.
    }
    ++at;
    while (at < content.size() && isAsciiWhitespace(content[at]))
        ++at;
    if (at >= content.size())
        return {};
    const char first = content[at];
    if (first == '"' || first == '\'') {
        const qsizetype close = content.indexOf(first, at + 1);
        if (close < 0)
            return {};
        return content.sliced(at + 1, close - at - 1).toByteArray();
    }
    qsizetype end = at;
    while (end < content.size() && !isAsciiWhitespace(content[end]) && content[end] != ';')
        ++end;
    return content.sliced(at, end - at).toByteArray();
}

struct Attribute
{
    QByteArray name;
    QByteArray value;
};

// Reads the next attribute of a tag from `at`, as a browser's first look at
// a page does (names and values lowered); false at the tag's end.
bool nextAttribute(QByteArrayView bytes, qsizetype& at, Attribute* attribute)
{
    const qsizetype size = bytes.size();
    while (at < size && (isAsciiWhitespace(bytes[at]) || bytes[at] == '/'))
        ++at;
    if (at >= size || bytes[at] == '>')
        return false;
    attribute->name.clear();
    attribute->value.clear();
    // The name.
    while (true) {
        if (at >= size)
            return false;
        const char c = bytes[at];
        if (c == '=' && !attribute->name.isEmpty()) {
            ++at;
            break;
        }
        if (isAsciiWhitespace(c)) {
            while (at < size && isAsciiWhitespace(bytes[at]))
                ++at;
            if (at >= size || bytes[at] != '=')
                return at < size;
            ++at;
            break;
        }
        if (c == '/' || c == '>')
            return true;
        attribute->name.append(asciiLower(c));
        ++at;
    }
    // The value.
    while (at < size && isAsciiWhitespace(bytes[at]))
        ++at;
    if (at >= size)
        return false;
    const char first = bytes[at];
    if (first == '"' || first == '\'') {
        ++at;
        while (at < size && bytes[at] != first)
            attribute->value.append(asciiLower(bytes[at++]));
        if (at >= size)
            return false;
        ++at;
        return true;
    }
    if (first == '>')
        return true;
    while (at < size && !isAsciiWhitespace(bytes[at]) && bytes[at] != '>')
        attribute->value.append(asciiLower(bytes[at++]));
    return at < size;
}

// The encoding a meta tag whose attributes start at `at` declares; empty
// when it declares none that the table knows.
QString metaEncoding(QByteArrayView bytes, qsizetype& at)
{
    QList<QByteArray> seen;
    bool gotPragma = false;
    enum class NeedPragma { Unknown, No, Yes } needPragma = NeedPragma::Unknown;
    QString encoding;
    Attribute attribute;
    while (nextAttribute(bytes, at, &attribute)) {
        if (seen.contains(attribute.name))
            continue;
        seen.append(attribute.name);
        if (attribute.name == "http-equiv") {
            gotPragma = gotPragma || attribute.value == "content-type";
        } else if (attribute.name == "content") {
            // Only where no charset attribute came first, known label or not.
            const QString declared = encodingForLabel(charsetOfContent(attribute.value));
            if (!declared.isEmpty() && needPragma == NeedPragma::Unknown) {
                encoding = declared;
                needPragma = NeedPragma::Yes;
            }
        } else if (attribute.name == "charset") {
            encoding = encodingForLabel(attribute.value);
            needPragma = NeedPragma::No;
        }
    }
    if (needPragma == NeedPragma::Unknown || (needPragma == NeedPragma::Yes && !gotPragma))
        return {};
    // A page cannot be read as UTF-16 by a declaration in itself, which was
    // read as ASCII bytes: the declaration is taken to mean UTF-8.
    if (encoding == u"UTF-16BE" || encoding == u"UTF-16LE")
        return QStringLiteral("UTF-8");
    if (encoding == u"x-user-defined")
        return QStringLiteral("windows-1252");
    return encoding;
}

// Tags that belong in a page's head: past the first 1024 bytes, a browser
// still takes a meta tag's declaration while the head lasts.
bool belongsInHead(QByteArrayView name)
{
    for (const char* tag : { "html", "head", "meta", "title", "link", "base", "script", "style", "noscript", "template",
             "object", "basefont", "bgsound" }) {
        if (equalsIgnoringCase(name, tag))
            return true;
    }
    return false;
}

// The encoding the page's meta tags declare, found as a browser looks for it
// before parsing; empty when there is none.
QString declaredEncoding(QByteArrayView bytes)
{
    constexpr qsizetype Unconditional = 1024;
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    bool headOver = false; // a tag of the body has been seen
    while (at < size) {
        if (headOver && at > Unconditional)
            return {};
        if (startsWithIgnoringCase(bytes, at, "<!--")) {
            // "<!-->" ends the comment it opens.
            const qsizetype end = bytes.indexOf("-->", at + 2);
            if (end < 0)
                return {};
            at = end + 3;
            continue;
        }
        if (startsWithIgnoringCase(bytes, at, "<meta") && at + 5 < size
            && (isAsciiWhitespace(bytes[at + 5]) || bytes[at + 5] == '/')) {
            at += 5;
            const QString encoding = metaEncoding(bytes, at);
            if (!encoding.isEmpty())
                return encoding;
        } else if (bytes[at] == '<' && at + 1 < size
            && (isAsciiAlpha(bytes[at + 1])
                || (bytes[at + 1] == '/' && at + 2 < size && isAsciiAlpha(bytes[at + 2])))) {
            const bool endTag = bytes[at + 1] == '/';
            const qsizetype nameStart = at + (endTag ? 2 : 1);
            at = nameStart;
            while (at < size && !isAsciiWhitespace(bytes[at]) && bytes[at] != '>')
                ++at;
            if (!endTag && !belongsInHead(bytes.sliced(nameStart, at - nameStart)))
                headOver = true;
            Attribute attribute;
            while (nextAttribute(bytes, at, &attribute)) { }
        } else if (startsWithIgnoringCase(bytes, at, "<!") || startsWithIgnoringCase(bytes, at, "</")
            || startsWithIgnoringCase(bytes, at, "<?")) {
            const qsizetype end = bytes.indexOf('>', at + 2);
            if (end < 0)
                return {};
            at = end;
        }
        ++at;
    }
    return {};
}

// The encoding a byte order mark at the start names, with the mark's length.
QString bomEncoding(QByteArrayView bytes, qsizetype* length)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *length = 3;
        return QStringLiteral("UTF-8");
    }
    if (bytes.startsWith("\xFE\xFF")) {
        *length = 2;
        return QStringLiteral("UTF-16BE");
    }
    if (bytes.startsWith("\xFF\xFE")) {
        *length = 2;
        return QStringLiteral("UTF-16LE");
    }
    *length = 0;
    return {};
}

} // namespace

QString encodingForLabel(QByteArrayView label)
{
    const QByteArrayView name = trimmed(label);
    for (const Label& entry : Labels) {
        if (equalsIgnoringCase(name, entry.label))
            return QString::fromLatin1(entry.encoding);
    }
    return {};
}

namespace {

// Qt's UTF-16 decoder passes a surrogate without its pair through; a
// browser reads it as U+FFFD, and the text goes on to the parser and the
// window as UTF-16, where it would pair with whatever follows.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

QString decodeAs(QByteArrayView bytes, const QString& encoding)
{
    if (encoding == u"UTF-8")
        return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless).decode(bytes);
    if (encoding == u"UTF-16BE")
        return withoutLoneSurrogates(
            QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless).decode(bytes));
    if (encoding == u"UTF-16LE")
        return withoutLoneSurrogates(
            QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless).decode(bytes));
    if (encoding == u"replacement")
        return bytes.isEmpty() ? QString() : QString(QChar::ReplacementCharacter);
    if (encoding == u"x-user-defined")
        return decodeUserDefined(bytes);
    if (encoding == u"ISO-8859-16")
        return decodeIso8859_16(bytes);
    // GBK pages are read with the GB18030 decoder, which covers GBK's bytes;
    // the table's Shift_JIS is Windows' extended form of it, its Big5 Big5
    // with the Hong Kong extensions.
    if (encoding == u"GBK" || encoding == u"gb18030")
        return decodeMultiByte(bytes, "gb18030", gb18030Length, gb18030Reading);
    if (encoding == u"Shift_JIS")
        return decodeMultiByte(bytes, "windows-31j", shiftJisLength, shiftJisReading);
    if (encoding == u"Big5")
        return decodeMultiByte(bytes, "Big5-HKSCS", big5Length, big5Reading);
    if (encoding == u"KOI8-U")
        return decodeKoi8U(bytes);
    const QByteArray name = encoding.toLatin1();
    for (const Converter& entry : Converters) {
        if (name == entry.encoding)
            return decodeWith(entry.converter, bytes);
    }
    return decodeWith(name.constData(), bytes);
}

QString pageEncoding(QByteArrayView bytes)
{
    qsizetype bom = 0;
    if (QString encoding = bomEncoding(bytes, &bom); !encoding.isEmpty())
        return encoding;
    if (QString encoding = declaredEncoding(bytes); !encoding.isEmpty())
        return encoding;
    // A stateless decoder keeps no count of errors.
    QStringDecoder utf8(QStringConverter::Utf8);
    (void)QString(utf8.decode(bytes));
    return utf8.hasError() ? QStringLiteral("windows-1251") : QStringLiteral("UTF-8");
}

namespace {

// Whether every sequence is well formed UTF-8 (no overlong forms, surrogates
// or code points past U+10FFFF), as Qt's own check has it, in under two
// instructions a byte: a big page's check took nearly as long as the copy of
// its tree. Sixteen bytes of ASCII and two-byte sequences (Cyrillic, Greek,
// Latin letters with marks) are checked at once; longer sequences and the
// last bytes one by one.
bool isWellFormedUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p != end) {
#if defined(__SSE2__)
        // As signed bytes: ASCII is 0 to 127, continuation bytes -128 to -65,
        // the lead bytes of two-byte sequences C2-DF -62 to -33, longer ones' from -32.
        const __m128i belowLead = _mm_set1_epi8(-64);
        const __m128i leadFloor = _mm_set1_epi8(-63);
        const __m128i longerLead = _mm_set1_epi8(-32);
        while (end - p >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned nonAscii = unsigned(_mm_movemask_epi8(block));
            if (nonAscii == 0) {
                p += 16;
                continue;
            }
            const unsigned continuations = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(belowLead, block)));
            const unsigned leads = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(block, leadFloor), _mm_cmpgt_epi8(longerLead, block))));
            // C0, C1 or the lead of a longer sequence: looked at one by one.
            if ((continuations | leads) != nonAscii)
                break;
            // Every lead followed by a continuation byte and every
            // continuation byte preceded by a lead; a lead in the last place
            // is left to the next block.
            const unsigned lastLead = leads & 0x8000u;
            if (((leads & ~lastLead) << 1) != continuations)
                break;
            p += lastLead ? 15 : 16;
        }
        if (p == end)
            break;
#endif
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || !continuation(p[1]))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3 || !continuation(p[1]) || !continuation(p[2]))
                return false;
            // E0 needs a second byte of A0 or more (else overlong), ED one
            // below A0 (else a surrogate).
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (end - p < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3]))
                return false;
            // F0 needs 90 or more (else overlong), F4 below 90 (else past U+10FFFF).
            if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

qsizetype utf8TextStart(QByteArrayView bytes)
{
    qsizetype bom = 0;
    QString encoding = bomEncoding(bytes, &bom);
    if (encoding.isEmpty())
        encoding = pageEncoding(bytes);
    if (encoding != u"UTF-8" || !isWellFormedUtf8(bytes.sliced(bom)))
        return -1;
    return bom;
}

QString decodePage(QByteArrayView bytes)
{
    qsizetype bom = 0;
    const QString byMark = bomEncoding(bytes, &bom);
    if (!byMark.isEmpty())
        return decodeAs(bytes.sliced(bom), byMark);
    return decodeAs(bytes, pageEncoding(bytes));
}

QByteArray charsetLabelIn(QByteArrayView text)
{
    static const QRegularExpression Charset(
        QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_:.-]+)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = Charset.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString decodeAnswer(QByteArrayView bytes, QByteArrayView contentType)
{
    const QString encoding = encodingForLabel(charsetLabelIn(contentType));
    return encoding.isEmpty() ? decodePage(bytes) : decodeAs(bytes, encoding);
}

QString decodeCommonReferences(QStringView text)
{
    static constexpr struct
    {
        QStringView name; // after "&", with its ";"
        char16_t character;
    } Named[] = { { u"amp;", u'&' }, { u"lt;", u'<' }, { u"gt;", u'>' }, { u"quot;", u'"' }, { u"nbsp;", u' ' } };
    auto isDigit = [](char16_t c, bool hex) {
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const QStringView rest = text.mid(i + 1);
        if (rest.startsWith(u'#')) {
            qsizetype j = 1;
            const bool hex = j < rest.size() && (rest[j] == u'x' || rest[j] == u'X');
            if (hex)
                ++j;
            const qsizetype digitsFrom = j;
            while (j < rest.size() && j - digitsFrom < 7 && isDigit(rest[j].unicode(), hex))
                ++j;
            if (j > digitsFrom && j < rest.size() && rest[j] == u';') {
                bool ok = false;
                const uint code = rest.mid(digitsFrom, j - digitsFrom).toUInt(&ok, hex ? 16 : 10);
                if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                    const char32_t c = code;
                    out += QString::fromUcs4(&c, 1);
                    i += j + 1;
                    continue;
                }
            }
        } else {
            bool matched = false;
            for (const auto& named : Named) {
                if (rest.startsWith(named.name)) {
                    out += QChar(named.character);
                    i += named.name.size();
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        out += u'&';
    }
    return out;
}

} // namespace nivaro
