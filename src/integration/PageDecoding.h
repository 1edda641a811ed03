#pragma once

#include <QByteArrayView>
#include <QString>

namespace nivaro {

// The text of a saved page: decoded as its byte order mark or its meta
// charset says (the boards write windows-1251 or UTF-8), UTF-8 otherwise.
QString decodePage(QByteArrayView bytes);

} // namespace nivaro
