#pragma once

#include "catalogue/SiteTable.h"
#include "composer/BoardCodepages.h"
#include "composer/PostingHistory.h"
#include "digest/BoardAds.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>

class QNetworkAccessManager;

namespace nivaro {

class AdSubmission;

// The ad as the check looks for it on a board.
struct PostedAd
{
    QString archiveKey;
    QString firm; // the name field as sent
    QString adText; // the whole ad text as sent
};

// A text as a reader compares it: character references decoded (a board that
// escapes what it shows prints "&#8364;" where another prints "€"),
// compatibility forms and letter case folded, every run of white space (the
// no-break space too) one blank.
QString foldForSearch(QStringView text);

// Whether one of `ads` (a board's listing, rewritten by its rule) holds the
// ad's firm and the first words of its text.
bool adStandsOn(const QList<ShownAd>& ads, const PostedAd& ad);

// Looks on each board's listing whether a sent ad stands there: fetches the
// board's view address, rewrites the page by the board's rule without a
// window (as the section digest does), looks for the ad and records what it
// found in the posting history, under the sending that put the ad there.
class PostedAdCheck : public QObject
{
    Q_OBJECT
public:
    struct Target
    {
        QString caption;
        QString viewAddress;
        QString sending; // the sending whose ad is looked for
    };

    PostedAdCheck(SiteTable sites, BoardCodepages codePages, PostingHistory history, QObject* parent = nullptr);
    ~PostedAdCheck() override;

    void setFetchTimeLimit(std::chrono::milliseconds limit) { m_fetchLimit = limit; }

    // Checks `targets` for `ad`; each one's result comes as `checked`.
    void check(const PostedAd& ad, const QList<Target>& targets);
    // Checks every board of `submission` as soon as it answers that it took the ad.
    void watch(AdSubmission& submission);
    bool isRunning() const { return m_running > 0; }

Q_SIGNALS:
    // The check record (outcome OnBoard, NotFound or CheckFailed, `answer` in
    // words); it is in the history already.
    void checked(const nivaro::PostedAdCheck::Target& target, const nivaro::PostingRecord& record);
    // Every check asked for so far has its result.
    void idle();

private:
    QNetworkAccessManager* m_network; // outlives every fetch: the checks go first
    SiteTable m_sites;
    BoardCodepages m_codePages;
    PostingHistory m_history;
    std::chrono::milliseconds m_fetchLimit { 30000 };
    int m_running = 0;
};

} // namespace nivaro
