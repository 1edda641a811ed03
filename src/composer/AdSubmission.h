#pragma once

#include "composer/AdFields.h"
#include "composer/AdSender.h"
#include "composer/BoardCodepages.h"
#include "composer/PostingHistory.h"
#include "composer/SendPreview.h"
#include "composer/SubmitRequest.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace nivaro {

class SiteTable;
class UserMessages;

// One press of "Отправить", from the ad's fields to the boards' answers, in
// the order the ad travels:
//   1. the checks, then one request per shown, ticked board (SubmitAd);
//   2. boards that accepted the same text within the week: a question, and
//      "no" leaves them out;
//   3. a character that a board's code page lacks: one notice naming the
//      field, the character and the reference it goes as;
//   4. the list before sending, unless the user turned it off;
//   5. the requests issued, each in its board's code page (AdSender);
//   6. every answer recorded in the posting history.
// prepare() runs steps 1 to 4 and asks through the user-message interface
// and the confirmation; start() runs 5 and 6; retryFailed() sends again to
// the boards whose request failed, and their rows take the new answers. The
// shown, ticked boards that take no request are kept beside the requests
// (passedOver) and recorded as not sent, so that every ticked board is
// accounted for. The windows only show what this object holds and reports.
class AdSubmission : public QObject
{
    Q_OBJECT
public:
    // Where prepare() stopped.
    enum class Prepared {
        FailedCheck, // a check failed; its warning was shown, nothing was built
        NoRequests, // no shown, ticked board takes a request
        AllSentBefore, // every board had the text, and the user said no
        Declined, // the user cancelled the list before sending
        Ready, // start() sends
    };

    struct Services
    {
        UserMessages& messages;
        SendConfirmation& confirmation;
        PostingHistory history;
        BoardCodepages codePages;
    };

    explicit AdSubmission(Services services, QObject* parent = nullptr);
    ~AdSubmission() override;

    // `archiveKey`: the key the ad has in the archive, empty when unsaved;
    // the history records the answers under it.
    [[nodiscard]] Prepared prepare(
        const AdFields& ad, const Checklist& boxes, const SiteTable& sites, const QString& archiveKey);

    // Every request built by a passed check (repeats and all).
    const SubmitRequests& requests() const { return m_requests; }
    // The requests that go, in order: row i of every report is outgoing()[i].
    const QList<OutgoingRequest>& outgoing() const { return m_outgoing; }
    // The shown, ticked boards that get no request, with the reason.
    const QList<PassedOverBoard>& passedOver() const { return m_passedOver; }
    // The latest answer of row i; nothing while it is still on its way.
    const QList<std::optional<SendResult>>& results() const { return m_results; }
    // The rows whose latest answer is a failure (not Sent).
    QList<int> failedRows() const;
    // Names this sending in the history.
    QString sendingId() const { return m_sendingId; }
    QString firm() const { return m_firm; }
    QString adText() const { return m_adText; }
    QString archiveKey() const { return m_archiveKey; }

    void setTimeout(std::chrono::milliseconds timeout);
    void start();
    // Sends again to the failed rows only; false when there are none or a
    // sending is still under way.
    bool retryFailed();
    void cancel();
    bool isSending() const;
    const AdSender& sender() const { return *m_sender; }

    // The message when none of the ticked boards takes a request.
    static QString noRequestsText(const QList<PassedOverBoard>& passedOver);

    // What the notice of step 3 says for these requests; empty when every
    // value fits its board's code page.
    static QString unencodableNotice(const QList<OutgoingRequest>& outgoing, const BoardCodepages& codePages);

    // The status line when every board already had the text.
    static QString allSentBeforeText();

Q_SIGNALS:
    // Request `row` has its answer; it is already in the history.
    void answered(int row, const nivaro::SendResult& result);
    void finished();
    // A line for the window's status bar.
    void statusMessage(const QString& text);

private:
    [[nodiscard]] SubmitRequests dropRecentRepeats(SubmitRequests requests);
    void sendRows(const QList<int>& rows);
    void onSenderAnswer(int batchRow, const SendResult& result);
    void record(int row, const SendResult& result);
    void recordPassedOver();
    PostingRecord recordOf(const QString& caption, const QString& viewAddress) const;

    Services m_services;
    AdSender* m_sender;
    QString m_archiveKey;
    QString m_adText;
    QString m_firm;
    QString m_sendingId;
    SubmitRequests m_requests;
    QList<OutgoingRequest> m_outgoing;
    QList<PassedOverBoard> m_passedOver;
    QList<std::optional<SendResult>> m_results;
    QList<int> m_batch; // the sender's row i is outgoing row m_batch[i]
    bool m_passedOverRecorded = false;
};

} // namespace nivaro
