#include "composer/SendPreview.h"

#include "platform/Settings.h"

namespace nivaro {

namespace {
const QString PreviewSetting = QStringLiteral("Composer/SendPreview");
}

QList<SendPreviewRow> sendPreviewRows(const QList<OutgoingRequest>& outgoing)
{
    QList<SendPreviewRow> rows;
    rows.reserve(outgoing.size());
    for (const OutgoingRequest& out : outgoing) {
        rows.append({ out.entry.key, out.entry.caption, out.entry.request.text(), out.wire.toEncoded() });
    }
    return rows;
}

QList<SendPreviewRow> sendPreviewRows(const SubmitRequests& requests, const BoardCodepages& codePages)
{
    return sendPreviewRows(encodeForBoards(requests, codePages));
}

QString boardsCountText(qsizetype count)
{
    // Holds the last two digits, because 11 to 14 take the same word as 5: 21 gives "21 доску",
    // but 111 gives "111 досок".
    const qsizetype tens = count % 100;
    const qsizetype ones = count % 10;
    const bool teen = tens >= 11 && tens <= 14;
    const char16_t* word = u"досок";
    if (!teen && ones == 1)
        word = u"доску";
    else if (!teen && ones >= 2 && ones <= 4)
        word = u"доски";
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf16(word));
}

bool sendPreviewEnabled()
{
    // A value the start of the program told as not taken counts as unset.
    return settingFlag(programSettings()->value(PreviewSetting, true).toString()).value_or(true);
}

void setSendPreviewEnabled(bool on)
{
    auto settings = programSettings();
    settings->setValue(PreviewSetting, on);
    settings->sync();
}

} // namespace nivaro
