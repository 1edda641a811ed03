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
        rows.append({ out.entry.key, out.entry.caption, out.entry.request.text(),
                      out.wire.toEncoded() });
    }
    return rows;
}

QList<SendPreviewRow> sendPreviewRows(const SubmitRequests& requests,
                                      const BoardCodepages& codePages)
{
    return sendPreviewRows(encodeForBoards(requests, codePages));
}

bool sendPreviewEnabled()
{
    return programSettings()->value(PreviewSetting, true).toBool();
}

void setSendPreviewEnabled(bool on)
{
    auto settings = programSettings();
    settings->setValue(PreviewSetting, on);
    settings->sync();
}

} // namespace nivaro
