#include "composer/AdSubmission.h"

#include "catalogue/BoardSelection.h"
#include "catalogue/SiteTable.h"
#include "composer/HistoryTable.h"
#include "platform/Settings.h"
#include "support/EventLoopWait.h"
#include "support/LoopbackServer.h"
#include "support/RecordingConfirmation.h"
#include "support/RecordingMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace nivaro;
using Prepared = AdSubmission::Prepared;

namespace {

// The history's clock is fixed at this moment, so record times can be compared exactly and
// "yesterday" does not depend on the day of the run.
const QDateTime Noon(QDate(2024, 3, 12), QTime(12, 0, 0), Qt::UTC);
// Handed to prepare as the ad's key and expected back as archiveKey in each history record.
const QString Key = QStringLiteral("05.03.2024 09:07:05");

AdFields sampleAd()
{
    return { QStringLiteral("Иван & Ко"), QStringLiteral("Пермь"), QStringLiteral("ул. Мира, 1"),
        QStringLiteral("+7 342 1"), QString(), QStringLiteral("ivan@mail.ru"), QStringLiteral("http://"),
        QStringLiteral("Продаю лес=#%€") };
}

// Section "Лес" with its guest books on the loopback server.
struct SubmissionFixture : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so the server's request log, the recorded
    // dialogs and the history directory start empty every time.
    LoopbackServer server { LoopbackServer::Answer { 200, "ok" } };
    QTemporaryDir dir;
    RecordingMessages messages;
    RecordingConfirmation confirmation;
    std::unique_ptr<BoardSelection> boards;
    QList<int> guestbookSlots; // the section's chosen whose board is a guest book

    void SetUp() override
    {
        setSendPreviewEnabled(true);
        SiteTable sites = SiteTable::defaults();
        ASSERT_TRUE(sites.setBaseAddress(SiteKind::GuestbookHost, server.base()));
        boards = std::make_unique<BoardSelection>(sites);
        boards->ShowBoards();
        for (int i = 0; i < BoardSlotCount; ++i) {
            if (boards->slot(i).visible
                && boards->sites().matches(SiteKind::GuestbookHost, boards->slot(i).viewAddress))
                guestbookSlots.append(i);
        }
        ASSERT_GE(guestbookSlots.size(), 2);
    }
    PostingHistory history() const
    {
        return PostingHistory(dir.filePath(QStringLiteral("PostingHistory.jsonl")), [] { return Noon; });
    }
    std::unique_ptr<AdSubmission> make(BoardCodepages pages = BoardCodepages())
    {
        return std::make_unique<AdSubmission>(
            AdSubmission::Services { messages, confirmation, history(), std::move(pages) });
    }
    Checklist ticked(const QList<int>& chosen) const
    {
        Checklist boxes;
        for (int i = 0; i < BoardSlotCount; ++i) {
            const BoardSlot& slot = boards->slot(i);
            boxes[i] = { slot.caption, slot.viewAddress, slot.visible, chosen.contains(i) };
        }
        return boxes;
    }
    // A send of `text` to the board of `slot` that the board accepted a day ago.
    void sentYesterday(int slot, const QString& text) const
    {
        PostingRecord record;
        record.textDigest = PostingHistory::digestOf(text);
        record.board = boards->slot(slot).caption;
        record.boardAddress = boards->slot(slot).viewAddress;
        record.time = Noon.addDays(-1);
        record.answer = QStringLiteral("Отправлено (ответ сервера 200)");
        ASSERT_TRUE(history().append(record));
    }
    QStringList boardsOf(const AdSubmission& s) const
    {
        QStringList captions;
        for (const OutgoingRequest& out : s.outgoing())
            captions.append(out.entry.caption);
        return captions;
    }
};

} // namespace

TEST_F(SubmissionFixture, TheAdTravelsFromTheFieldsToTheRequestBytesAndTheHistory)
{
    const QList<int> chosen { guestbookSlots[0], guestbookSlots[1] };
    auto submission = make();
    int answered = 0;
    int finished = 0;
    QObject::connect(submission.get(), &AdSubmission::answered, [&] { ++answered; });
    QObject::connect(submission.get(), &AdSubmission::finished, [&] { ++finished; });
    // Preparing sends nothing yet; the requests wait in outgoing() until start() is called.
    ASSERT_EQ(submission->prepare(sampleAd(), ticked(chosen), boards->sites(), Key), Prepared::Ready);
    EXPECT_TRUE(messages.shown.isEmpty());

    // The list before sending shows the very addresses that go out.
    ASSERT_EQ(confirmation.asked.size(), 1);
    const QList<SendPreviewRow>& rows = confirmation.asked[0];
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(submission->outgoing().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const OutgoingRequest& out = submission->outgoing()[i];
        // The key of an entry is the slot index as text, which ties a request back to its board.
        EXPECT_EQ(out.entry.key, QString::number(chosen[i]));
        EXPECT_EQ(rows[i].board, boards->slot(chosen[i]).caption);
        EXPECT_EQ(rows[i].request, out.entry.request.text());
        EXPECT_EQ(rows[i].wire, out.wire.toEncoded());
        // Values go out as windows-1251 bytes: И is %C8 and € is %88, while a space becomes a
        // plus. The & in the name must be %26, or it would start a new parameter, and the # in the
        // text must be %23, or the rest would be cut off as a fragment.
        EXPECT_TRUE(rows[i].wire.contains("&name=%C8%E2%E0%ED+%26+%CA%EE&email=ivan%40mail.ru"
                                          "&message=%CF%F0%EE%E4%E0%FE+%EB%E5%F1%3D%23%25%88"))
            << rows[i].wire.toStdString();
    }

    submission->start();
    ASSERT_TRUE(waitFor([&] { return finished == 1; }));
    EXPECT_EQ(answered, 2);

    // Each board got its request line byte for byte (in either order: they go together).
    QStringList expectedLines, gotLines;
    for (const SendPreviewRow& row : rows)
        expectedLines.append(QString::fromLatin1("GET /" + row.wire.mid(server.base().size()) + " HTTP/1.1"));
    for (const QByteArray& line : server.requestLines())
        gotLines.append(QString::fromLatin1(line));
    expectedLines.sort();
    gotLines.sort();
    EXPECT_EQ(gotLines, expectedLines);

    // And every answer is in the history under the ad's key.
    const QList<PostingRecord> records = history().read();
    ASSERT_EQ(records.size(), 2);
    QStringList recordedBoards;
    for (const PostingRecord& r : records) {
        EXPECT_EQ(r.archiveKey, Key);
        EXPECT_EQ(r.textDigest, PostingHistory::digestOf(sampleAd().desc));
        // The time comes from the history's fixed clock, not from the moment of the answer.
        EXPECT_EQ(r.time, Noon);
        EXPECT_TRUE(r.reached());
        EXPECT_EQ(r.httpStatus, 200);
        recordedBoards.append(r.board);
    }
    // Records follow the order in which answers arrived and outgoing() the order of the boards, so
    // both lists are sorted before they are compared.
    recordedBoards.sort();
    QStringList sentBoards = boardsOf(*submission);
    sentBoards.sort();
    EXPECT_EQ(recordedBoards, sentBoards);
}

// Three boards that fail three ways, a retry that sends to those alone, and
// rows that change in place; the boards that take no ads are in the history
// as not sent.
TEST(SubmissionRetry, FailedBoardsAloneAreSentAgainAndTheirRowsTakeTheNewAnswers)
{
    LoopbackServer refusing { LoopbackServer::Answer { 500,
        "<html><head><title>Ошибка</title><script>x()</script></head>"
        "<body><h1>Internal&nbsp;error</h1> &#8212; try later</body></html>",
        "text/html; charset=utf-8" } };
    LoopbackServer silent { LoopbackServer::Answer { 200, "", "text/html", true } };
    LoopbackServer accepting { LoopbackServer::Answer { 200, "ok" } };
    QTemporaryDir dir;
    RecordingMessages messages;
    RecordingConfirmation confirmation;
    confirmation.answer = { true, true };
    // Three kinds on three servers; a closed port stands for a board that refuses.
    SiteTable sites = SiteTable::defaults();
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::GuestbookHost, refusing.base()));
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::LinkCatalogue, silent.base()));
    ASSERT_TRUE(sites.setBaseAddress(SiteKind::MetalExchange, QStringLiteral("http://127.0.0.1:9/")));
    BoardSelection boards(sites);
    Checklist boxes;
    const QString views[] = {
        sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=1"),
        sites.baseAddress(SiteKind::LinkCatalogue) + QStringLiteral("?action=view&db=wood&category=2"),
        sites.baseAddress(SiteKind::MetalExchange) + QStringLiteral("bottom_main.php?tab=0"),
        sites.baseAddress(SiteKind::EquipmentBoard) + QStringLiteral("board.htm"),
    };
    for (int i = 0; i < 4; ++i)
        boxes[i] = { QStringLiteral("Доска %1").arg(i), views[i], true, true };
    PostingHistory history(dir.filePath(QStringLiteral("PostingHistory.jsonl")), [] { return Noon; });
    AdSubmission submission({ messages, confirmation, history, BoardCodepages() });
    submission.setTimeout(std::chrono::milliseconds(1500));
    int finished = 0;
    QObject::connect(&submission, &AdSubmission::finished, [&] { ++finished; });

    ASSERT_EQ(submission.prepare(sampleAd(), boxes, sites, Key), Prepared::Ready);
    ASSERT_EQ(confirmation.passedOver.size(), 1);
    ASSERT_EQ(confirmation.passedOver[0].size(), 1);
    EXPECT_EQ(confirmation.passedOver[0][0].caption, QStringLiteral("Доска 3"));
    submission.start();
    ASSERT_TRUE(waitFor([&] { return finished == 1; }));
    ASSERT_EQ(submission.results().size(), 3);
    using O = SendResult::Outcome;
    EXPECT_EQ(submission.results()[0]->outcome, O::HttpError);
    EXPECT_EQ(submission.results()[0]->text,
        QStringLiteral("Сервер ответил ошибкой 500: «Ошибка Internal error — try later»"));
    EXPECT_EQ(submission.results()[1]->outcome, O::TimedOut);
    EXPECT_EQ(submission.results()[2]->outcome, O::NetworkError);
    EXPECT_EQ(submission.results()[2]->text, QStringLiteral("Сервер отказал в соединении"));
    EXPECT_EQ(submission.failedRows(), (QList<int> { 0, 1, 2 }));

    // The boards mend; the retry goes to the failed ones only, and the rows change.
    refusing.setAnswer({ 200, "ok" });
    silent.setAnswer({ 200, "ok" });
    QList<int> answeredRows;
    QObject::connect(
        &submission, &AdSubmission::answered, [&](int row, const SendResult&) { answeredRows.append(row); });
    const auto before = refusing.requests().size() + silent.requests().size();
    ASSERT_TRUE(submission.retryFailed());
    ASSERT_TRUE(waitFor([&] { return finished == 2; }));
    std::sort(answeredRows.begin(), answeredRows.end());
    EXPECT_EQ(answeredRows, (QList<int> { 0, 1, 2 }));
    EXPECT_EQ(refusing.requests().size() + silent.requests().size(), before + 2);
    EXPECT_TRUE(submission.results()[0]->ok());
    EXPECT_TRUE(submission.results()[1]->ok());
    EXPECT_EQ(submission.failedRows(), (QList<int> { 2 }));

    // The history: each board's answers under one sending, the passed-over board as not sent.
    const QList<PostingRecord> records = history.read();
    ASSERT_EQ(records.size(), 1 + 3 + 3);
    EXPECT_EQ(records[0].outcome, PostingRecord::Outcome::NotSent);
    EXPECT_EQ(records[0].board, QStringLiteral("Доска 3"));
    for (const PostingRecord& r : records) {
        EXPECT_EQ(r.sending, submission.sendingId());
        EXPECT_EQ(r.firm, QStringLiteral("Иван & Ко"));
        EXPECT_EQ(r.adStart, QStringLiteral("Продаю лес=#%€"));
    }
    // One row a board: its latest answer, and how many it gave.
    const QList<HistoryRow> rows = historyRows(records);
    ASSERT_EQ(rows.size(), 4);
    QMap<QString, const HistoryRow*> byBoard;
    for (const HistoryRow& row : rows)
        byBoard.insert(row.send.board, &row);
    ASSERT_EQ(byBoard.size(), 4);
    EXPECT_EQ(byBoard[QStringLiteral("Доска 0")]->send.outcome, PostingRecord::Outcome::Sent);
    EXPECT_EQ(byBoard[QStringLiteral("Доска 0")]->attempts, 2);
    EXPECT_EQ(byBoard[QStringLiteral("Доска 1")]->send.outcome, PostingRecord::Outcome::Sent);
    EXPECT_EQ(byBoard[QStringLiteral("Доска 2")]->send.outcome, PostingRecord::Outcome::NetworkError);
    EXPECT_EQ(byBoard[QStringLiteral("Доска 3")]->attempts, 1);
}

TEST_F(SubmissionFixture, StopsWhereTheChecksOrTheUserSaySo)
{
    struct Case
    {
        const char* name;
        std::function<void(SubmissionFixture&, AdFields&, Checklist&)> setUp;
        Prepared expected;
        QStringList shown; // what the user was told, in order
        int asked; // times the list before sending came up
        int requests; // requests built
        int outgoing; // requests that would go
    };
    const Case cases[] = {
        { "a failed check builds nothing",
            [](SubmissionFixture&, AdFields& ad, Checklist&) { ad.phone = QStringLiteral("12345"); },
            Prepared::FailedCheck, { QStringLiteral("Необходимо ввести правильный телефон!") }, 0, 0, 0 },
        { "no ticked board takes a request",
            [](SubmissionFixture& f, AdFields&, Checklist& boxes) {
                boxes = f.ticked({});
                boxes[0].visible = false; // ticked but hidden: does not count
                boxes[0].ticked = true;
            },
            Prepared::NoRequests,
            { QStringLiteral("Не отмечено ни одной доски. Отметьте в списке «Разместить на» доски, на "
                             "которые нужно отправить объявление.") },
            0, 0, 0 },
        { "the list before sending cancelled",
            [](SubmissionFixture& f, AdFields&, Checklist&) {
                f.confirmation.answer = { false, true };
            },
            Prepared::Declined, {}, 1, 2, 0 },
        { "the list turned off", [](SubmissionFixture&, AdFields&, Checklist&) { setSendPreviewEnabled(false); },
            Prepared::Ready, {}, 0, 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        confirmation = RecordingConfirmation();
        setSendPreviewEnabled(true);
        AdFields ad = sampleAd();
        Checklist boxes = ticked({ guestbookSlots[0], guestbookSlots[1] });
        c.setUp(*this, ad, boxes);
        auto submission = make();
        EXPECT_EQ(submission->prepare(ad, boxes, boards->sites(), QString()), c.expected);
        QStringList shown;
        for (const auto& m : messages.shown)
            shown.append(m.text);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(confirmation.asked.size(), c.asked);
        EXPECT_EQ(submission->requests().size(), c.requests);
        EXPECT_EQ(submission->outgoing().size(), c.outgoing);
    }
    EXPECT_TRUE(server.requestLines().isEmpty());
    setSendPreviewEnabled(true);
}

TEST_F(SubmissionFixture, BoardsThatHadTheTextThisWeekAreAskedAbout)
{
    const int had = guestbookSlots[0];
    const int fresh = guestbookSlots[1];
    // This single record serves all four prepare calls below. None of them is followed by start(),
    // so the history does not grow and each call sees the same past.
    sentYesterday(had, sampleAd().desc);

    // "No": the board that has it is left out; the question names it.
    messages.answer = false;
    auto no = make();
    ASSERT_EQ(no->prepare(sampleAd(), ticked({ had, fresh }), boards->sites(), QString()), Prepared::Ready);
    // One question covers the repeats, and the fresh board is not named in it, since leaving it
    // out is not on offer.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Question);
    EXPECT_TRUE(messages.shown[0].text.contains(boards->slot(had).caption));
    EXPECT_FALSE(messages.shown[0].text.contains(boards->slot(fresh).caption));
    EXPECT_EQ(boardsOf(*no), QStringList { boards->slot(fresh).caption });
    EXPECT_EQ(no->requests().size(), 2); // built for both all the same

    // "Yes": both go.
    messages.answer = true;
    auto yes = make();
    ASSERT_EQ(yes->prepare(sampleAd(), ticked({ had, fresh }), boards->sites(), QString()), Prepared::Ready);
    EXPECT_EQ(yes->outgoing().size(), 2);

    // "No" when every board has it: nothing goes, and the status bar says why.
    messages.answer = false;
    auto none = make();
    QStringList status;
    // Connected before prepare, because the message is emitted during that call and would
    // otherwise be missed.
    QObject::connect(none.get(), &AdSubmission::statusMessage, [&](const QString& t) { status.append(t); });
    // The one ticked board is the one left out, so this result, unlike NoRequests, means that a
    // request was built but withheld.
    EXPECT_EQ(none->prepare(sampleAd(), ticked({ had }), boards->sites(), QString()), Prepared::AllSentBefore);
    EXPECT_EQ(status, QStringList { AdSubmission::allSentBeforeText() });

    // Another text is no repeat.
    messages.shown.clear();
    AdFields other = sampleAd();
    // The board is the same as before; a new text alone is enough for no question to come up.
    other.desc = QStringLiteral("Другой текст объявления");
    auto changed = make();
    EXPECT_EQ(changed->prepare(other, ticked({ had }), boards->sites(), QString()), Prepared::Ready);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(SubmissionFixture, CharactersTheBoardsCodePageLacksAreToldOnceBeforeSending)
{
    AdFields ad = sampleAd();
    ad.name = QStringLiteral("Иван 中");
    ad.city = QStringLiteral("Köln"); // never sent: not mentioned
    ad.desc = QStringLiteral("Продаю брус, 10 м³ по 5 €, каждый м³ сухой");
    auto submission = make();
    ASSERT_EQ(submission->prepare(ad, ticked({ guestbookSlots[0], guestbookSlots[1] }), boards->sites(), QString()),
        Prepared::Ready);
    // Two boards, two characters: one notice of two lines, before the list.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Information);
    EXPECT_EQ(messages.shown[0].text,
        QStringLiteral("Поле «Имя» содержит знак «中», которого нет в кодировке доски (windows-1251): "
                       "он будет отправлен как «&#20013;».\n"
                       "Поле «Объявление» содержит знак «³», которого нет в кодировке доски "
                       "(windows-1251): он будет отправлен как «&#179;»."));
    EXPECT_EQ(confirmation.asked.size(), 1);
    // And it goes as the notice says.
    for (const OutgoingRequest& out : submission->outgoing())
        EXPECT_TRUE(out.wire.toEncoded().contains("&message=%CF%F0%EE%E4%E0%FE+%E1%F0%F3%F1%2C+10+%EC%26%23179%3B"));
}

TEST(UnencodableNotice, NamesEachCodePageAndOnlyValuesFromTheAd)
{
    const SiteTable sites = SiteTable::defaults();
    AdFields ad = sampleAd();
    ad.desc = QStringLiteral("Цена 5 € за м³ 😀");
    const auto guestbook
        = BuildSubmitRequest(sites, sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=1"), ad);
    // A view address value outside the code page is not the ad's to tell about.
    const auto metal = BuildSubmitRequest(
        sites, sites.baseAddress(SiteKind::MetalExchange) + QStringLiteral("bottom_main.php?tab=中"), ad);
    ASSERT_TRUE(guestbook && metal);
    BoardCodepages pages;
    ASSERT_TRUE(pages.setCodePage(SiteKind::MetalExchange, QStringLiteral("koi8-r")));
    const SubmitRequests requests { { QStringLiteral("0"), QStringLiteral("a"), *guestbook, QString() },
        { QStringLiteral("1"), QStringLiteral("b"), *metal, QString() } };
    EXPECT_EQ(AdSubmission::unencodableNotice(encodeForBoards(requests, pages), pages).split(u'\n'),
        (QStringList {
            QStringLiteral("Поле «Объявление» содержит знак «³», которого нет в кодировке доски "
                           "(windows-1251): он будет отправлен как «&#179;»."),
            QStringLiteral("Поле «Объявление» содержит знак «😀», которого нет в кодировке доски "
                           "(windows-1251): он будет отправлен как «&#128512;»."),
            QStringLiteral("Поле «Объявление» содержит знак «€», которого нет в кодировке доски "
                           "(koi8-r): он будет отправлен как «&#8364;»."),
            QStringLiteral("Поле «Объявление» содержит знак «³», которого нет в кодировке доски "
                           "(koi8-r): он будет отправлен как «&#179;»."),
            QStringLiteral("Поле «Объявление» содержит знак «😀», которого нет в кодировке доски "
                           "(koi8-r): он будет отправлен как «&#128512;»."),
        }));
    const SubmitRequests plain { { QStringLiteral("0"), QStringLiteral("a"),
        *BuildSubmitRequest(
            sites, sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=1"), sampleAd()),
        QString() } };
    EXPECT_TRUE(AdSubmission::unencodableNotice(encodeForBoards(plain, pages), pages).isEmpty());
}

// A text full of characters the code page lacks (a Greek or Chinese ad) names
// only the first ten and counts the rest: the notice must fit on the screen.
TEST(UnencodableNotice, ManyCharactersAreCountedNotListed)
{
    const SiteTable sites = SiteTable::defaults();
    AdFields ad = sampleAd();
    ad.desc.clear();
    for (char16_t c = u'α'; c < u'α' + 24; ++c)
        ad.desc += QChar(c);
    ad.desc += ad.desc; // the same characters again are told once
    const auto guestbook
        = BuildSubmitRequest(sites, sites.baseAddress(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=1"), ad);
    ASSERT_TRUE(guestbook);
    const BoardCodepages pages;
    const SubmitRequests requests { { QStringLiteral("0"), QStringLiteral("a"), *guestbook, QString() } };
    const QStringList lines = AdSubmission::unencodableNotice(encodeForBoards(requests, pages), pages).split(u'\n');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0],
        QStringLiteral("Поле «Объявление» содержит знак «α», которого нет в кодировке доски "
                       "(windows-1251): он будет отправлен как «&#945;»."));
    EXPECT_TRUE(lines[9].contains(QStringLiteral("«κ»"))) << lines[9].toStdString();
    EXPECT_EQ(lines[10], QStringLiteral("Других таких знаков: 14. Они тоже будут отправлены как ссылки вида «&#…;»."));
}
