#include "composer/AdSubmission.h"

#include "composer/CodePage.h"
#include "platform/UserMessages.h"

#include <QSet>
#include <QStringList>

namespace nivaro {

AdSubmission::AdSubmission(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_sender(new AdSender(this))
{
    connect(m_sender, &AdSender::itemFinished, this, &AdSubmission::onSenderAnswer);
    connect(m_sender, &AdSender::finished, this, &AdSubmission::finished);
}

AdSubmission::~AdSubmission() = default;

QString AdSubmission::allSentBeforeText()
{
    return QStringLiteral("Объявление не отправлено: все выбранные доски уже получили его.");
}

AdSubmission::Prepared AdSubmission::prepare(
    const AdFields& ad, const Checklist& boxes, const SiteTable& sites, const QString& archiveKey)
{
    m_archiveKey = archiveKey;
    m_adText = ad.desc;
    m_firm = ad.name;
    m_sendingId = PostingHistory::newSendingId();

    // 1. The checks; then the requests of the shown, ticked boards.
    SubmitOutcome outcome = SubmitAd(ad, boxes, sites);
    if (!outcome.passed()) {
        m_services.messages.warning(outcome.failedCheck);
        return Prepared::FailedCheck;
    }
    m_requests = std::move(outcome.requests);
    m_passedOver = std::move(outcome.passedOver);
    if (m_requests.isEmpty()) {
        // Said, never silence: nothing ticked, or nothing ticked takes ads.
        if (m_passedOver.isEmpty()) {
            m_services.messages.information(
                QStringLiteral("Не отмечено ни одной доски. Отметьте в списке «Разместить на» "
                               "доски, на которые нужно отправить объявление."));
        } else {
            recordPassedOver();
            Q_EMIT statusMessage(noRequestsText(m_passedOver));
        }
        return Prepared::NoRequests;
    }

    // 2. The same text to a board that took it within the week: ask first.
    const SubmitRequests toSend = dropRecentRepeats(m_requests);
    if (toSend.isEmpty()) {
        Q_EMIT statusMessage(allSentBeforeText());
        return Prepared::AllSentBefore;
    }
    m_outgoing = encodeForBoards(toSend, m_services.codePages);

    // 3. Characters the boards' code pages lack, once for the whole sending.
    const QString notice = unencodableNotice(m_outgoing, m_services.codePages);
    if (!notice.isEmpty())
        m_services.messages.information(notice);

    // 4. The list of what goes out, unless the user turned it off.
    if (sendPreviewEnabled()) {
        const SendConfirmation::Answer answer
            = m_services.confirmation.confirm(sendPreviewRows(m_outgoing), m_passedOver);
        if (!answer.showNextTime)
            setSendPreviewEnabled(false);
        if (!answer.send) {
            m_outgoing.clear();
            return Prepared::Declined;
        }
    }
    return Prepared::Ready;
}

SubmitRequests AdSubmission::dropRecentRepeats(SubmitRequests requests)
{
    // A history that cannot be read holds no repeats: it never stops a send.
    const PostingHistory& history = m_services.history;
    const QList<PostingRecord> records = history.read();
    const QDateTime now = history.now();
    QStringList repeats;
    QList<qsizetype> repeatRows;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (auto last = PostingHistory::recentSend(records, m_adText, requests[i].viewAddress, now)) {
            repeats.append(PostingHistory::describe(*last));
            repeatRows.append(i);
        }
    }
    if (repeats.isEmpty())
        return requests;
    const QString question = QStringLiteral("Это объявление уже отправлялось за последние 7 дней:\n%1\n\n"
                                            "Отправить его на эти доски ещё раз?")
                                 .arg(repeats.join(u'\n'));
    if (m_services.messages.question(question))
        return requests;
    for (auto it = repeatRows.crbegin(); it != repeatRows.crend(); ++it)
        requests.removeAt(*it);
    return requests;
}

QString AdSubmission::unencodableNotice(const QList<OutgoingRequest>& outgoing, const BoardCodepages& codePages)
{
    // One line per field, character and code page, however many boards share them;
    // past the first few the rest are counted, so that the box stays on the screen
    // whatever the text.
    constexpr qsizetype MaxLines = 10;
    QStringList lines;
    qsizetype untold = 0;
    QSet<QString> told;
    for (const OutgoingRequest& out : outgoing) {
        const CodePage& codePage = codePages.codePage(out.entry.request.kind);
        for (const QueryPair& pair : out.entry.request.pairs) {
            if (!pair.field)
                continue;
            const QStringView value = pair.value;
            qsizetype from = 0;
            while (const auto at = codePage.firstUnencodable(value.mid(from))) {
                const qsizetype i = from + *at;
                const qsizetype n
                    = value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate() ? 2 : 1;
                const QStringView character = value.mid(i, n);
                from = i + n;
                const QString label = fieldLabel(*pair.field);
                const QString key = label + u'\n' + character.toString() + u'\n' + codePage.name();
                if (told.contains(key))
                    continue;
                told.insert(key);
                if (lines.size() == MaxLines) {
                    ++untold;
                    continue;
                }
                const QString reference
                    = QString::fromLatin1(CodePage::characterReference(character.toUcs4().value(0)));
                lines.append(QStringLiteral("Поле «%1» содержит знак «%2», которого нет в кодировке "
                                            "доски (%3): он будет отправлен как «%4».")
                                 .arg(label, character.toString(), codePage.name(), reference));
            }
        }
    }
    if (untold > 0)
        lines.append(
            QStringLiteral("Других таких знаков: %1. Они тоже будут отправлены как ссылки вида «&#…;».").arg(untold));
    return lines.join(u'\n');
}

void AdSubmission::setTimeout(std::chrono::milliseconds timeout)
{
    m_sender->setTimeout(timeout);
}

QString AdSubmission::noRequestsText(const QList<PassedOverBoard>& passedOver)
{
    QStringList names;
    for (const PassedOverBoard& board : passedOver)
        names.append(QStringLiteral("«%1»").arg(board.caption));
    return QStringLiteral("Объявление не отправлено: %1 не принимает объявления из программы. "
                          "Откройте страницу доски и разместите объявление на ней вручную.")
        .arg(passedOver.size() == 1
                ? QStringLiteral("доска %1").arg(names.constFirst())
                : QStringLiteral("ни одна из выбранных досок (%1)").arg(names.join(QStringLiteral(", "))));
}

void AdSubmission::start()
{
    // 5. Each request as its wire address.
    m_results = QList<std::optional<SendResult>>(m_outgoing.size());
    recordPassedOver();
    QList<int> rows;
    for (int row = 0; row < m_outgoing.size(); ++row)
        rows.append(row);
    sendRows(rows);
}

QList<int> AdSubmission::failedRows() const
{
    QList<int> rows;
    for (int row = 0; row < m_results.size(); ++row) {
        if (m_results[row] && !m_results[row]->ok())
            rows.append(row);
    }
    return rows;
}

bool AdSubmission::retryFailed()
{
    const QList<int> rows = failedRows();
    if (rows.isEmpty() || isSending())
        return false;
    for (int row : rows)
        m_results[row].reset();
    sendRows(rows);
    return true;
}

void AdSubmission::sendRows(const QList<int>& rows)
{
    QList<AdSender::Item> items;
    items.reserve(rows.size());
    for (int row : rows) {
        const OutgoingRequest& out = m_outgoing[row];
        items.append({ out.entry.key, out.entry.caption, out.wire });
    }
    m_batch = rows;
    m_sender->send(items);
}

void AdSubmission::onSenderAnswer(int batchRow, const SendResult& result)
{
    if (batchRow < 0 || batchRow >= m_batch.size())
        return;
    const int row = m_batch[batchRow];
    if (row >= 0 && row < m_results.size())
        m_results[row] = result;
    record(row, result);
}

// Requests still open report Cancelled and reach the history through record() as well.
void AdSubmission::cancel()
{
    m_sender->cancel();
}

bool AdSubmission::isSending() const
{
    return m_sender->isRunning();
}

void AdSubmission::record(int row, const SendResult& result)
{
    // 6. Every answer goes into the history, under the key the ad had when sent.
    if (row >= 0 && row < m_outgoing.size()) {
        using O = SendResult::Outcome;
        using R = PostingRecord::Outcome;
        const RequestEntry& entry = m_outgoing[row].entry;
        const PostingHistory& history = m_services.history;
        PostingRecord record = recordOf(entry.caption, entry.viewAddress);
        record.request = entry.request.text();
        switch (result.outcome) {
        case O::Sent:
            record.outcome = R::Sent;
            break;
        case O::HttpError:
            record.outcome = R::HttpError;
            break;
        case O::NetworkError:
            record.outcome = R::NetworkError;
            break;
        case O::TimedOut:
            record.outcome = R::TimedOut;
            break;
        case O::Cancelled:
            record.outcome = R::Cancelled;
            break;
        }
        record.httpStatus = result.httpStatus;
        record.answer = result.text;
        if (!history.append(record))
            Q_EMIT statusMessage(
                QStringLiteral("История отправки не записана: файл %1 недоступен.").arg(history.filePath()));
    }
    Q_EMIT answered(row, result);
}

PostingRecord AdSubmission::recordOf(const QString& caption, const QString& viewAddress) const
{
    return m_services.history.recordFor(m_archiveKey, m_firm, m_adText, caption, viewAddress, m_sendingId);
}

void AdSubmission::recordPassedOver()
{
    // Once per sending: the history lists every ticked board.
    if (m_passedOverRecorded)
        return;
    m_passedOverRecorded = true;
    bool failed = false;
    for (const PassedOverBoard& board : std::as_const(m_passedOver)) {
        PostingRecord record = recordOf(board.caption, board.viewAddress);
        record.outcome = PostingRecord::Outcome::NotSent;
        record.answer = QStringLiteral("Не отправлено: %1").arg(board.reason);
        failed = !m_services.history.append(record) || failed;
    }
    if (failed)
        Q_EMIT statusMessage(
            QStringLiteral("История отправки не записана: файл %1 недоступен.").arg(m_services.history.filePath()));
}

} // namespace nivaro
