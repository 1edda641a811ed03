#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace nivaro {

// One request that went out: which ad, to which board, when, and what the
// board answered.
//
// A check whether the ad stands on the board is a record too: its outcome is
// one of the check outcomes, and it names the sending and the board it checked.
struct PostingRecord
{
    enum class Outcome {
        Sent,
        HttpError,
        NetworkError,
        TimedOut,
        Cancelled,
        NotSent, // the board takes no ads from the program: nothing went
        OnBoard, // check: the ad was found on the board's listing
        NotFound, // check: the listing was read, the ad is not on it
        CheckFailed, // check: the listing could not be read (`answer` says why)
    };

    QString archiveKey; // the ad's archive key; empty for an ad never saved
    QString textDigest; // PostingHistory::digestOf(the ad text as sent)
    QString board; // the board's caption
    QString boardAddress; // the board's view address: what names the board
    QString request; // the request address text, values unescaped
    QDateTime time; // when the answer came, in UTC
    Outcome outcome = Outcome::Sent;
    int httpStatus = 0; // 0 when no HTTP answer came
    QString answer; // the answer in words, as the sending window showed it
    QString sending; // names one press of "Отправить" (retries share it); empty in old files
    QString firm; // the ad's name field, as sent
    QString adStart; // the first words of the ad text

    bool reached() const { return outcome == Outcome::Sent; }
    bool isCheck() const
    {
        return outcome == Outcome::OnBoard || outcome == Outcome::NotFound || outcome == Outcome::CheckFailed;
    }
    bool operator==(const PostingRecord&) const = default;
};

// The posting history: a file of its own beside the archive, never the
// archive itself, so the archive's layout stays exactly as it is.
//
// Format: UTF-8, one JSON object per line, appended to and never rewritten.
// A line that is not a complete, well-formed record (cut short by a crash,
// edited by hand, too long) is skipped on reading; a file that cannot be read
// reads as empty. Nothing in the history ever stops an ad from being sent.
//
// Which sends belong to an ad: the ad's archive key names it once saved, but
// an ad can be sent before it is saved (it then has no key) or saved again
// under a new key after "Очистить". So a send belongs to an ad when its key
// equals the ad's key, or when its key is empty and its ad text is the same.
// The question before sending again asks about the text alone: the same text
// to the same board (by view address) within the last seven days, whatever
// key it was sent under, counting only sends the board accepted.
class PostingHistory
{
public:
    using Clock = std::function<QDateTime()>;
    static constexpr const char* FileName = "PostingHistory.jsonl";
    static constexpr std::chrono::hours RepeatWindow { 24 * 7 };
    // A longer line is no record of ours.
    static constexpr qsizetype MaxLineBytes = 256 * 1024;

    explicit PostingHistory(QString filePath = QString(), Clock clock = {});

    // The history file in the folder of the archive at `archivePath`.
    static QString pathBeside(const QString& archivePath);
    // A fingerprint of an ad text (SHA-256 of its UTF-8, hex).
    static QString digestOf(const QString& adText);

    QString filePath() const { return m_path; }
    void setFilePath(const QString& path) { m_path = path; }
    QDateTime now() const;

    // A record of `adText` (its digest and first words) at `board`, timed
    // now; the caller sets the outcome and the answer.
    PostingRecord recordFor(const QString& archiveKey, const QString& firm, const QString& adText, const QString& board,
        const QString& boardAddress, const QString& sending) const;

    // Appends one record as one line; false when the file could not be
    // written (the record is then lost, nothing else changes).
    [[nodiscard]] bool append(const PostingRecord& record) const;
    // Every well-formed record, in file order.
    QList<PostingRecord> read() const;

    // The records that belong to the ad with `archiveKey` and `adText`.
    static QList<PostingRecord> sendsOf(
        const QList<PostingRecord>& records, const QString& archiveKey, const QString& adText);
    // The latest send of `adText` that `boardAddress` accepted within the
    // repeat window before `now`, if any.
    static std::optional<PostingRecord> recentSend(
        const QList<PostingRecord>& records, const QString& adText, const QString& boardAddress, const QDateTime& now);

    // A record as one line of the file, and back (nothing for a bad line).
    static QByteArray encode(const PostingRecord& record);
    static std::optional<PostingRecord> decode(QByteArrayView line);

    // "12.03.2024 14:05:09 — Доска: ответ" in local time (dateTimeText), for the user.
    static QString describe(const PostingRecord& record);

    // A check record in words: "на доске (проверено …)", "не найдено (…)",
    // "не проверено: why"; empty for a send record.
    static QString checkText(const PostingRecord& record);

    // The first words of an ad text, as the history and the archive list
    // show it: at most `maxCharacters`, cut after a whole word, "…" when cut.
    static QString firstWords(const QString& text, qsizetype maxCharacters = 60);
    // A fresh name for one sending.
    static QString newSendingId();

private:
    QString m_path;
    Clock m_clock;
};

} // namespace nivaro
