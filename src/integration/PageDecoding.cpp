#include "integration/PageDecoding.h"

#include <QStringDecoder>

namespace nivaro {

QString decodePage(QByteArrayView bytes)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

} // namespace nivaro
