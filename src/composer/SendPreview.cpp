#include "composer/SendPreview.h"

#include "platform/Settings.h"

namespace nivaro {

namespace {
const QString PreviewSetting = QStringLiteral("Composer/SendPreview");
}

QList<SendPreviewRow> sendPreviewRows(const SubmitRequests& requests,
                                      const BoardCodepages& codePages)
{
    QList<SendPreviewRow> rows;
    rows.reserve(requests.size());
    for (const RequestEntry& entry : requests) {
        const CodePage& codePage = codePages.codePage(entry.request.kind);
        rows.append({ entry.key, entry.caption, entry.request.text(),
                      entry.request.wireUrl(codePage).toEncoded() });
    }
    return rows;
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
