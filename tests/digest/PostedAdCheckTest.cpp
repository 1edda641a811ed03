#include "digest/PostedAdCheck.h"

#include "catalogue/BoardSelection.h"
#include "composer/AdSubmission.h"
#include "composer/HistoryTable.h"
#include "sampleboards/SampleBoards.h"
#include "support/EventLoopWait.h"
#include "support/RecordingConfirmation.h"
#include "support/RecordingMessages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nivaro;

TEST(PostedAdCheck, TextsAreComparedAsAReaderSeesThem)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* folded;
    };
    const Case cases[] = {
        { u"  Продаю   ЛЕС\u00A0 оптом ", u"продаю лес оптом" },
        { u"Цена 5&#8364; / 10&#x20AC;", u"цена 5€ / 10€" }, // a board that printed the references
        { u"ООО &laquo;Ёлка&raquo; &amp; Ко", u"ооо &laquo;елка&raquo; & ко" },
        { u"Ｆｕｌｌ\u2003width", u"full width" },
        { u"&#0; &#55296; &#x110000;", u"&#0; &#55296; &#x110000;" }, // no character: kept as written
    };
    for (const Case& c : cases)
        EXPECT_EQ(foldForSearch(QString::fromUtf16(c.text)), QString::fromUtf16(c.folded))
            << QString::fromUtf16(c.text).toStdString();

    const PostedAd ad { QString(), QStringLiteral("ООО «Лес»"),
        QStringLiteral("Продаю доску обрезную сорт 1, 6 м, доставка по области. Звоните!") };
    auto shown = [](const char16_t* text) { return QList<ShownAd> { { QString(), QString::fromUtf16(text), false } }; };
    // The board cut the text after its first words and printed the firm its own way.
    EXPECT_TRUE(adStandsOn(shown(u"ооо «лес»  ПРОДАЮ ДОСКУ ОБРЕЗНУЮ СОРТ 1, 6 м…"), ad));
    // Another ad of the same firm, or the same words from another firm, is not this ad.
    EXPECT_FALSE(adStandsOn(shown(u"ООО «Лес» Куплю брус"), ad));
    EXPECT_FALSE(adStandsOn(shown(u"ИП Петров Продаю доску обрезную сорт 1, 6 м"), ad));
    EXPECT_FALSE(adStandsOn({}, ad));
}

// The sample boards show the ads they take: one sent is found on its board,
// one never sent is not, and a board that cannot be reached says why.
TEST(PostedAdCheck, FindsTheAdTheBoardTookAndNotTheOneItDidNot)
{
    QTemporaryDir dir;
    QString error;
    auto samples = sample::SampleBoards::start(SiteTable::defaults(), 0, &error);
    ASSERT_TRUE(samples) << error.toStdString();
    const SiteTable sites = samples->sites();
    BoardSelection boards(sites);
    boards.ShowBoards(); // "Лес": guest books first
    int guestbook = -1;
    for (int i = 0; i < BoardSlotCount && guestbook < 0; ++i) {
        if (boards.slot(i).visible && sites.matches(SiteKind::GuestbookHost, boards.slot(i).viewAddress))
            guestbook = i;
    }
    ASSERT_GE(guestbook, 0);
    const BoardSlot& slot = boards.slot(guestbook);
    PostingHistory history(dir.filePath(QStringLiteral("PostingHistory.jsonl")));
    PostedAdCheck check(sites, BoardCodepages(), history);
    QList<PostingRecord> results;
    QObject::connect(&check, &PostedAdCheck::checked,
        [&](const PostedAdCheck::Target&, const PostingRecord& r) { results.append(r); });

    // Sent through the composer's own road, then looked for.
    RecordingMessages messages;
    RecordingConfirmation confirmation;
    AdSubmission submission({ messages, confirmation, history, BoardCodepages() });
    Checklist boxes;
    boxes[guestbook] = { slot.caption, slot.viewAddress, true, true };
    const AdFields ad { QStringLiteral("ООО «Кедр-12»"), QStringLiteral("Томск"), QString(),
        QStringLiteral("+7 3822 1"), QString(), QStringLiteral("kedr@mail.ru"), QStringLiteral("http://"),
        QStringLiteral("Продаю кедровый брус 150×150, цена 9 500 €") };
    check.watch(submission);
    ASSERT_EQ(submission.prepare(ad, boxes, sites, QString()), AdSubmission::Prepared::Ready);
    submission.start();
    ASSERT_TRUE(waitFor([&] { return results.size() == 1; }, 30000));
    EXPECT_EQ(results[0].outcome, PostingRecord::Outcome::OnBoard) << results[0].answer.toStdString();
    EXPECT_EQ(results[0].sending, submission.sendingId());

    // An ad that never went there.
    check.check({ QString(), QStringLiteral("ООО «Кедр-12»"), QStringLiteral("Куплю пихтовую доску 50 кубов") },
        { { slot.caption, slot.viewAddress, QStringLiteral("s2") } });
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }, 30000));
    EXPECT_EQ(results[1].outcome, PostingRecord::Outcome::NotFound);

    // A board that is gone.
    samples->stop(SiteKind::GuestbookHost);
    check.check({ QString(), ad.name, ad.desc }, { { slot.caption, slot.viewAddress, QStringLiteral("s3") } });
    ASSERT_TRUE(waitFor([&] { return results.size() == 3; }, 30000));
    EXPECT_EQ(results[2].outcome, PostingRecord::Outcome::CheckFailed);
    EXPECT_EQ(PostingHistory::checkText(results[2]),
        QStringLiteral("не проверено: доска не открылась: сайт отказал в соединении"));

    // Each result is in the history, and the history's row of the sending carries it.
    const QList<HistoryRow> rows = historyRows(history.read());
    ASSERT_EQ(rows.size(), 1);
    ASSERT_TRUE(rows[0].check.has_value());
    EXPECT_EQ(rows[0].check->outcome, PostingRecord::Outcome::OnBoard);
}
