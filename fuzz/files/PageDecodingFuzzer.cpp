// Decodes the input as a board page and as a site's answer, its first line
// standing for the Content-Type header; the text must not hold a surrogate
// without its pair (it goes on to the parser and the window as UTF-16).

#include "integration/PageDecoding.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace nivaro;

namespace {

void checkWhole(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && (i + 1 == text.size() || !text[i + 1].isLowSurrogate()))
            std::abort();
        if (c.isLowSurrogate() && (i == 0 || !text[i - 1].isHighSurrogate()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype line = input.indexOf('\n');
    const QByteArray contentType = line < 0 ? QByteArray() : input.left(line);
    const QByteArray page = line < 0 ? input : input.mid(line + 1);
    checkWhole(decodePage(input));
    checkWhole(decodeAnswer(page, contentType));
    checkWhole(decodeCommonReferences(QString::fromUtf8(page)));
    (void)charsetLabelIn(contentType);
    return 0;
}
