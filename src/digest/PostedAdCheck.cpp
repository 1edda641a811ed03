#include "digest/PostedAdCheck.h"

#include "composer/AdSubmission.h"
#include "digest/SectionDigest.h"
#include "integration/PageDecoding.h"

#include <QNetworkAccessManager>

namespace nivaro {

namespace {

// How many words of the ad text the check looks for: enough to tell two ads
// of one firm apart, few enough to survive a board that cuts long texts.
constexpr qsizetype WordsLookedFor = 6;

QString firstWordsOf(const QString& folded, qsizetype count)
{
    return folded.section(u' ', 0, int(count) - 1);
}

} // namespace

QString foldForSearch(QStringView text)
{
    QString s = decodeCommonReferences(text).normalized(QString::NormalizationForm_KC).toCaseFolded();
    // The letter ё is written е on many boards.
    s.replace(u'ё', u'е');
    return s.simplified();
}

bool adStandsOn(const QList<ShownAd>& ads, const PostedAd& ad)
{
    const QString firm = foldForSearch(ad.firm);
    const QString words = firstWordsOf(foldForSearch(ad.adText), WordsLookedFor);
    if (words.isEmpty())
        return false;
    for (const ShownAd& shown : ads) {
        const QString text = foldForSearch(shown.text);
        if (text.contains(words) && (firm.isEmpty() || text.contains(firm)))
            return true;
    }
    return false;
}

PostedAdCheck::PostedAdCheck(SiteTable sites, BoardCodepages codePages, PostingHistory history, QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_sites(std::move(sites))
    , m_codePages(std::move(codePages))
    , m_history(std::move(history))
{ }

PostedAdCheck::~PostedAdCheck()
{
    // The checks still running end before the network their fetches use.
    qDeleteAll(findChildren<SectionDigest*>(Qt::FindDirectChildrenOnly));
}

void PostedAdCheck::check(const PostedAd& ad, const QList<Target>& targets)
{
    if (targets.isEmpty())
        return;
    // One digest of just these boards; its rewrite is the window's.
    auto* digest = new SectionDigest(*m_network, m_sites, m_codePages, nullptr, this);
    digest->setFetchTimeLimit(m_fetchLimit);
    QList<DigestBoard> boards;
    for (const Target& target : targets)
        boards.append({ target.caption, target.viewAddress });
    ++m_running;
    connect(digest, &SectionDigest::boardFinished, this, [this, digest, ad, targets](int index) {
        const BoardOutcome& outcome = digest->outcomes().at(index);
        const Target& target = targets.at(index);
        PostingRecord record = m_history.recordFor(
            ad.archiveKey, ad.firm, ad.adText, target.caption, target.viewAddress, target.sending);
        using S = BoardOutcome::Status;
        using O = PostingRecord::Outcome;
        if (outcome.status == S::Shown || outcome.status == S::KeptNothing) {
            const bool found = outcome.status == S::Shown && adStandsOn(outcome.page.ads, ad);
            record.outcome = found ? O::OnBoard : O::NotFound;
        } else {
            record.outcome = O::CheckFailed;
            record.answer = outcomeMessage(outcome, m_fetchLimit, digest->parseTimeLimit());
            if (record.answer.endsWith(u'.'))
                record.answer.chop(1);
        }
        // A history that cannot be written loses the record, not the result.
        (void)m_history.append(record);
        Q_EMIT checked(target, record);
    });
    connect(digest, &SectionDigest::finished, this, [this, digest] {
        digest->deleteLater();
        if (--m_running == 0)
            Q_EMIT idle();
    });
    digest->start(QString(), boards);
}

void PostedAdCheck::watch(AdSubmission& submission)
{
    connect(&submission, &AdSubmission::answered, this, [this, &submission](int row, const SendResult& result) {
        if (!result.ok() || row < 0 || row >= submission.outgoing().size())
            return;
        const RequestEntry& entry = submission.outgoing().at(row).entry;
        check({ submission.archiveKey(), submission.firm(), submission.adText() },
            { { entry.caption, entry.viewAddress, submission.sendingId() } });
    });
}

} // namespace nivaro
