#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace nivaro::sample {

// The code pages the sample sites serve their pages in.
enum class Charset { Windows1251, Utf8 };

QByteArray charsetName(Charset charset);

// Whether a numeric character reference in the text ("&#179;") stays one.
// A browser sends a character its page's code page lacks as such a
// reference; a board that writes the visitor's text into its page as it came
// shows it as the character again.
enum class NumericReferences { Escaped, Kept };

// Text shown as text inside markup: "&", "<", ">", '"' and "'" become
// character references, line breaks become <br>. Everything a visitor typed
// goes through here before it is put into a page.
QString escapeHtml(QStringView text, NumericReferences references = NumericReferences::Escaped);

// The page as the bytes of `charset`. A character the code page has no byte
// for is written as a numeric character reference ("&#8364;"), as a browser
// does when it submits such text, so that nothing is lost or replaced by "?".
QByteArray encodePage(QStringView page, Charset charset);

} // namespace nivaro::sample
