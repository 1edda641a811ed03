#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace nivaro {

// An 8-bit code page (Windows-1251 unless told otherwise), through Qt's
// converters: which characters it can hold, and the encodings that the
// archive file and the boards' request lines need.
class CodePage
{
public:
    static constexpr const char* DefaultName = "windows-1251";

    explicit CodePage(const QString& name = QString::fromLatin1(DefaultName));

    bool isValid() const { return m_valid; }
    QString name() const { return m_name; }

    // Index of the first character of `text` that the code page cannot
    // hold, or nothing when it can hold all of them.
    std::optional<qsizetype> firstUnencodable(QStringView text) const;

    // One query value as a browser puts it into the request line of a form
    // sent by GET: the text in the code page; a character the code page
    // cannot hold as a numeric character reference ("&#20013;"); then every
    // byte except ASCII letters, digits and "*-._" percent-encoded, a blank
    // as "+". So "&", "=", "+", "#" and "%" stay inside their value.
    QByteArray formEncode(QStringView text) const;

    // How formEncode writes a character the code page lacks: "&#179;".
    static QByteArray characterReference(char32_t codePoint);

private:
    QString m_name;
    bool m_valid = false;
};

} // namespace nivaro
