#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <utility>

namespace nivaro::sample {

// The name=value pairs of a query or of a form body
// (application/x-www-form-urlencoded), decoded as a board site decodes them:
// "+" is a blank, "%XX" a byte, and the bytes are text in the board's code
// page, windows-1251 unless the request says otherwise. A "%" that does not
// start a valid escape stays as it is.
class FormFields
{
public:
    static FormFields parse(QByteArrayView encoded, QByteArrayView charset = "windows-1251");

    // The value of the first pair with exactly this name; empty when absent.
    QString value(QStringView name) const;
    bool contains(QStringView name) const;

    // Pairs in the order they came.
    const QList<std::pair<QString, QString>>& pairs() const { return m_pairs; }

    // Appends the pairs of `other`; for value() those of this list come first.
    void append(const FormFields& other) { m_pairs.append(other.m_pairs); }

private:
    QList<std::pair<QString, QString>> m_pairs;
};

// "%XX" escapes to bytes and, with PlusIsBlank, "+" to a blank.
enum class PlusSign { IsBlank, IsPlus };
QByteArray percentDecode(QByteArrayView text, PlusSign plus = PlusSign::IsBlank);

// The charset parameter of a Content-Type header ("text/html; charset=utf-8"
// gives "utf-8"), empty when there is none.
QByteArray charsetOf(QByteArrayView contentType);

} // namespace nivaro::sample
