#pragma once

#include <QByteArrayView>
#include <QString>

namespace nivaro {

// Page text is decoded as a web browser decodes it, so that the program reads
// the same characters the window shows. The labels a page may give its
// character set are those of the web's encoding table: a label names one of
// its encodings ("latin1" and "ascii" are windows-1252, "gb2312" is GBK),
// whatever the label's case and surrounding white space.

// The encoding `label` stands for, by the table's name for it ("UTF-8",
// "windows-1251", "GBK", ...); empty when the table does not know the label.
QString encodingForLabel(QByteArrayView label);

// `bytes` decoded in `encoding`, a name that encodingForLabel returns; the
// bytes the encoding cannot read become U+FFFD.
QString decodeAs(QByteArrayView bytes, const QString& encoding);

// The encoding of a saved page, found as a browser finds it: a byte order
// mark; else the first meta tag (charset, or http-equiv Content-Type) whose
// label is known, looked for in the first 1024 bytes and, past them, as long
// as the head goes on; else, with nothing usable declared, UTF-8 when the
// bytes read as UTF-8, and windows-1251, the Russian default, when they do not.
QString pageEncoding(QByteArrayView bytes);

// The text of a saved page, decoded in its pageEncoding (a byte order mark
// is not part of the text).
QString decodePage(QByteArrayView bytes);

// The charset label that `text` names after "charset=" (a Content-Type
// header, or a page's meta tag), as it stands; empty when it names none.
QByteArray charsetLabelIn(QByteArrayView text);

// The text of an answer from a web site: in the charset its Content-Type
// header names when the encoding table knows it, else as decodePage finds it.
QString decodeAnswer(QByteArrayView bytes, QByteArrayView contentType);

// Markup text with its character references decoded in one pass: numeric
// ones ("&#8364;", "&#x20AC;") that name a character, and "&amp;", "&lt;",
// "&gt;", "&quot;", "&nbsp;" (as a blank). Any other "&" stays as written.
QString decodeCommonReferences(QStringView text);

// Where the text of a saved page starts in its bytes when that text is the
// bytes themselves: the page's encoding is UTF-8 and every byte after a byte
// order mark reads as UTF-8 (so decodePage would change nothing). -1 when
// the page has to be decoded. Such a page goes to the parser as it is.
qsizetype utf8TextStart(QByteArrayView bytes);

} // namespace nivaro
