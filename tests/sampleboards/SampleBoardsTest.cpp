/*
 * Starts the sample boards inside the test process and checks them both over HTTP on the loopback
 * address and through their site objects, so that a page or answer can be compared with what the
 * site holds. Tests of the fixture share one running set, so an ad submitted by one test stays
 * listed for the later ones; they therefore compare counts before and after, or look at the newest
 * entry. Tests that stop sites, change delays or deadlines, or need their own configuration start
 * a set of their own. Requests that an HTTP client would not send are written through a raw
 * socket.
 */
#include "sampleboards/SampleBoards.h"

#include "catalogue/Catalogue.h"
#include "catalogue/SiteTable.h"
#include "sampleboards/SamplePages.h"
#include "sampleboards/SampleSite.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace nivaro;
using namespace nivaro::sample;

namespace {

struct Fetched
{
    // Stays 0 when no HTTP answer arrived, which tells a stopped site from one that answers with
    // an error.
    int status = 0;
    QByteArray contentType;
    QByteArray location;
    QString text; // decoded by the charset the answer names
};

// Any method other than "POST" is sent as GET, and the body and its type are then ignored.
// Redirects are not followed, so a 302 and its Location reach the caller.
Fetched fetch(const QString& address, const QByteArray& method = "GET", const QByteArray& body = {},
    const QByteArray& bodyType = "application/x-www-form-urlencoded")
{
    const QUrl url(address);
    httplib::Client client(url.host().toStdString(), url.port(80));
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // The target goes out exactly as given, without being encoded again.
    const qsizetype pathAt = address.indexOf(u'/', address.indexOf(u"//") + 2);
    const std::string target = address.mid(pathAt).toStdString();
    const httplib::Result result
        = method == "POST" ? client.Post(target, body.toStdString(), bodyType.toStdString()) : client.Get(target);
    Fetched f;
    if (!result)
        return f;
    f.status = result->status;
    f.contentType = QByteArray::fromStdString(result->get_header_value("Content-Type"));
    f.location = QByteArray::fromStdString(result->get_header_value("Location"));
    const QByteArray bytes = QByteArray::fromStdString(result->body);
    // Only this exact lower-case spelling selects UTF-8. Any other content type, or none, is
    // decoded as windows-1251.
    f.text = f.contentType.contains("charset=utf-8") ? QString::fromUtf8(bytes)
                                                     : QStringDecoder("windows-1251").decode(bytes);
    return f;
}

// A value as a browser puts it into a query of a windows-1251 page.
QByteArray enc(const QString& value)
{
    // The encoder returns a proxy object, so it is converted to QByteArray by hand before the
    // percent-encoding can be called on it. A blank becomes "%20" and a plus "%2B", so no "+" is
    // left to be read as a blank.
    return QStringEncoder("windows-1251").encode(value).operator QByteArray().toPercentEncoding();
}

// Position of the n-th match, counted from 1 and without regard to case. Each search starts one
// character after the start of the last match; with fewer than n matches the result is -1.
qsizetype nth(const QString& text, const QString& pattern, int n)
{
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(pattern, at + 1, Qt::CaseInsensitive);
        if (at < 0)
            return -1;
    }
    return at;
}

// Where on a page of the kind the listing must stand for the kind's rewriting
// to keep it: the text from `from` to `to` (an index past the end when open).
struct Region
{
    // Both ends start at -1, so a region that was never found fails the callers' checks instead of
    // matching something by chance.
    qsizetype from = -1;
    qsizetype to = -1;
};

// Finds the listing by counting tags in the page's text, from its top, with nested tables counted
// like outer ones. An extra table in a page's header therefore shifts the numbers here. A tag that
// is missing gives -1, which the test of all boards turns into a failure.
Region listingRegion(SiteKind kind, const QString& page)
{
    const QString table = QStringLiteral("<table");
    const qsizetype end = page.size();
    switch (kind) {
    case SiteKind::ZBookHost:
        return { nth(page, table, 5), nth(page, table, 6) };
    case SiteKind::LinkCatalogue:
        // Closing tags are counted on their own here: the region ends at the third "</table>",
        // whichever table it closes.
        return { nth(page, table, 3), nth(page, QStringLiteral("</table>"), 3) };
    case SiteKind::EquipmentBoard:
        return { nth(page, table, 3), end };
    case SiteKind::ForumSite:
        return { nth(page, table, 7), end };
    case SiteKind::GuestbookHost:
        // The first pattern also matches the "write" anchor. If that were the only anchor on the
        // page, both ends would be equal and the check for a non-empty region would fail.
        return { nth(page, QStringLiteral("<a name="), 1), nth(page, QStringLiteral("<a name=\"write\""), 1) };
    case SiteKind::WebForum:
        return { nth(page, QStringLiteral("<hr>"), 1), page.lastIndexOf(u"</b></font>", -1, Qt::CaseInsensitive) };
    case SiteKind::CompanyBbs: {
        const qsizetype lastHr = page.lastIndexOf(u"<hr>", -1, Qt::CaseInsensitive);
        const qsizetype lastCenter = page.lastIndexOf(u"</center>", -1, Qt::CaseInsensitive);
        // The region ends at whichever of the two last tags comes first. If either is missing,
        // qMin gives -1 and the region counts as not found.
        return { nth(page, QStringLiteral("<hr>"), 2), qMin(lastHr, lastCenter) };
    }
    // Document tables: 1 banner, 2 layout, 3 tabs, 4 offers.
    case SiteKind::MetalExchange:
        return { nth(page, table, 4), nth(page, table, 5) };
    case SiteKind::ListGuestbook:
        // The listing begins only after both the third "<div" and the second table have been
        // opened, so the later of the two positions is taken.
        return { qMax(nth(page, QStringLiteral("<div"), 3), nth(page, table, 2)), nth(page, table, 3) };
    case SiteKind::BuildersGuestbook:
        return { nth(page, table, 2), nth(page, table, 3) };
    case SiteKind::NetGuestbook:
        return { page.indexOf(u"<body"), end };
    case SiteKind::TradeBoard:
        return { nth(page, table, 1), nth(page, QStringLiteral("<form"), 1) };
    }
    return {};
}

class SampleBoardsTest : public ::testing::Test
{
protected:
    // Ownership leaves the unique_ptr here and passes to the static pointer; TearDownTestSuite
    // deletes it once the last test of the suite has run.
    static void SetUpTestSuite()
    {
        QString error;
        boards = SampleBoards::start(SiteTable::defaults(), 0, &error).release();
        ASSERT_NE(boards, nullptr) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete boards;
        boards = nullptr;
    }
    static QString base(SiteKind kind) { return boards->sites().baseAddress(kind); }

    // Shared by all tests of the suite, along with every submission they have made. A new test
    // must not count on a site's starting number of ads or received submissions.
    static SampleBoards* boards;
};

SampleBoards* SampleBoardsTest::boards = nullptr;

TEST_F(SampleBoardsTest, ServesEveryCatalogueBoardWithItsListingWhereTheRewritingLooks)
{
    int served = 0;
    for (const SectionEntry& section : sections()) {
        for (const BoardEntry& entry : section.boards) {
            const QString address = entry.viewAddress(boards->sites());
            SCOPED_TRACE(address.toStdString());
            ASSERT_TRUE(address.startsWith(u"http://127.0.0.1:"));
            const Fetched page = fetch(address);
            ASSERT_EQ(page.status, 200);
            EXPECT_EQ(page.contentType, "text/html; charset=windows-1251");
            EXPECT_TRUE(page.text.contains(u"charset=windows-1251"));

            // The site object is asked for the same board that was just fetched, with the key
            // worked out from the address, so the page is checked against the ads the site really
            // holds.
            SampleSite& site = boards->site(entry.kind);
            const auto key = site.boardKeyOf(address);
            ASSERT_TRUE(key.has_value());
            const QList<SampleAd> ads = site.listing(*key);
            ASSERT_GE(ads.size(), 10);

            // The newest ad stands inside the listing; chrome text outside it.
            const Region r = listingRegion(entry.kind, page.text);
            ASSERT_GE(r.from, 0);
            ASSERT_GT(r.to, r.from);
            // The e-mail address serves as the marker of the ad. If the page lacks it, indexOf
            // gives -1 and the lower bound below fails.
            const qsizetype newest = page.text.indexOf(ads.first().email);
            EXPECT_GT(newest, r.from);
            EXPECT_LT(newest, r.to);
            // This kind's region runs from the body tag to the end of the page, so the site rules
            // cannot stand outside it.
            if (entry.kind != SiteKind::NetGuestbook) {
                const qsizetype chrome = page.text.indexOf(u"Правила сайта");
                EXPECT_TRUE(chrome >= 0 && (chrome < r.from || chrome > r.to));
            }
            ++served;
        }
    }
    // Guards against loops that pass because they had nothing to check. The number has to follow
    // the catalogue when a board is added or removed.
    EXPECT_EQ(served, 40);
}

TEST_F(SampleBoardsTest, EveryBoardRecognisedAsItsOwnKind)
{
    for (const SectionEntry& section : sections()) {
        for (const BoardEntry& entry : section.boards) {
            const QString address = entry.viewAddress(boards->sites());
            // Uses the table of the running set, whose addresses carry the ports really in use,
            // rather than the defaults.
            EXPECT_EQ(boards->sites().recognise(address), entry.kind) << address.toStdString();
        }
    }
}

TEST_F(SampleBoardsTest, PagesReachedByLinks)
{
    struct Case
    {
        SiteKind kind;
        const char* path;
        int status;
        const char* charset;
        const char16_t* contains;
    };
    // The last row's ".." reaches the server unresolved, because fetch() does not normalise the
    // path; the site has to answer it with its own 404 page. The row before it asks for a guest
    // book number that does not exist and gets the same wording.
    const Case cases[] = {
        { SiteKind::ForumSite, "forum/", 200, "utf-8", u"Промфорум" },
        { SiteKind::ForumSite, "forum/topic.php?t=2", 200, "utf-8", u"Ремонт компрессоров" },
        { SiteKind::ZBookHost, "cgi-bin/zbook/row4/zbook2.html", 200, "windows-1251", u"Страница 2 из 2" },
        { SiteKind::EquipmentBoard, "new.htm", 200, "windows-1251", u"Добавить объявление" },
        { SiteKind::LinkCatalogue, "?action=add&db=wood&category=2", 200, "windows-1251", u"name=\"Description\"" },
        { SiteKind::LinkCatalogue, "", 200, "windows-1251", u"Металл - Продажа" },
        { SiteKind::GuestbookHost, "cgi-bin/gb?id=99999", 404, "windows-1251", u"не найдена" },
        { SiteKind::ZBookHost, "cgi-bin/zbook/../../etc/passwd", 404, "windows-1251", u"не найдена" },
    };
    for (const Case& c : cases) {
        const QString address = base(c.kind) + QString::fromLatin1(c.path);
        SCOPED_TRACE(address.toStdString());
        const Fetched page = fetch(address);
        EXPECT_EQ(page.status, c.status);
        EXPECT_EQ(page.contentType, QByteArray("text/html; charset=") + c.charset);
        EXPECT_TRUE(page.text.contains(QString::fromUtf16(c.contains))) << page.text.left(400).toStdString();
    }
    // The forum's topics stand from the seventh table on.
    const Fetched topic = fetch(base(SiteKind::ForumSite) + QStringLiteral("forum/topic.php?t=1"));
    const QList<SampleAd> posts = boards->site(SiteKind::ForumSite).listing(QStringLiteral("1"));
    ASSERT_FALSE(posts.isEmpty());
    // The lower bound is enough, as this kind's region is open to the end of the page. A missing
    // address would give -1 and fail here as well.
    EXPECT_GT(topic.text.indexOf(posts.last().email), listingRegion(SiteKind::ForumSite, topic.text).from);
}

struct SubmissionCase
{
    const char* name;
    SiteKind kind;
    // Address of the board the ad should land on. It gives the key for the listing, is fetched
    // again to see the ad shown, and is where a 302 answer must point.
    QString viewPath;
    // Builds the query after the base address from the encoded values.
    std::function<QByteArray(
        const QByteArray& name, const QByteArray& email, const QByteArray& phone, const QByteArray& text)>
        target;
    // With 200 the answer is a page that thanks the sender; with 302 the Location header is
    // checked instead.
    int status;
};

TEST_F(SampleBoardsTest, TakesTheThreeSubmissionFormatsDecodedAndListsTheAd)
{
    // The values hold the characters that have a meaning in a query: "&", "=", "%", "+" and "#".
    // They come through only if the query is split before its parts are decoded. Decoding first
    // would turn the name's "%26" into "&" and end the name after "ООО «Тест".
    const QString name = QStringLiteral("ООО «Тест & Ко» = 100% + #1");
    const QString email = QStringLiteral("sbyt@test.example.ru");
    const QString phone = QStringLiteral("+7 (900) 000-11-22");
    const QString text = QStringLiteral("Продаём доску & брус: 5+5=10, скидка 7%, арт. #12 <b>не жирно</b>");
    const SubmissionCase cases[] = {
        { "LinkCatalogue", SiteKind::LinkCatalogue, QStringLiteral("?action=view&db=wood&category=2"),
            [](auto n, auto e, auto p, auto t) {
                return "?action=add_links&db=wood&Category=2&Name=" + n + "&Address=&EMail=" + e + "&Phone=" + p
                    + "&Fax=&Homepage=&Description=" + t;
            },
            200 },
        { "GuestbookHost", SiteKind::GuestbookHost, QStringLiteral("cgi-bin/gb?id=10195"),
            [](auto n, auto e, auto, auto t) {
                return "cgi-bin/gb_add?action=add&id=10195&name=" + n + "&email=" + e + "&message=" + t;
            },
            200 },
        { "MetalExchange", SiteKind::MetalExchange, QStringLiteral("bottom_main.php?tab=0"),
            [](auto n, auto e, auto p, auto t) {
                return "message.php?update_type=insert&board=0&name=" + n + "&e_mail=" + e + "&phones=" + p
                    + "&address=&contact_to=&message=" + t;
            },
            302 },
    };
    for (const SubmissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampleSite& site = boards->site(c.kind);
        // The values are already percent-encoded when the builder gets them, so it only joins them
        // and must not encode again.
        const QByteArray target = c.target(enc(name), enc(email), enc(phone), enc(text));
        // Counted anew for each case, since the set is shared and the site may have received
        // submissions from other tests.
        const qsizetype before = site.received().size();

        const Fetched answer = fetch(base(c.kind) + QString::fromLatin1(target));
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 302) {
            EXPECT_EQ(answer.location, (base(c.kind) + c.viewPath).toUtf8());
        } else {
            EXPECT_TRUE(answer.text.contains(u"Спасибо"));
        }

        const QList<ReceivedSubmission> received = site.received();
        ASSERT_EQ(received.size(), before + 1);
        // The site keeps the target as it came in, still encoded and with its leading slash.
        EXPECT_EQ(received.last().target, '/' + target);
        EXPECT_TRUE(received.last().accepted);

        const auto key = site.boardKeyOf(base(c.kind) + c.viewPath);
        ASSERT_TRUE(key);
        // A new ad goes to the front of its board's listing, so the first entry must be the one
        // just sent.
        const SampleAd ad = site.listing(*key).first();
        EXPECT_EQ(ad.name, name);
        EXPECT_EQ(ad.email, email);
        EXPECT_EQ(ad.text, text);
        // The guest book's builder takes no phone, so there is none to compare.
        if (c.kind != SiteKind::GuestbookHost) {
            EXPECT_EQ(ad.phone, phone);
        }

        // Shown again as text, never as markup.
        const Fetched listing = fetch(base(c.kind) + c.viewPath);
        EXPECT_TRUE(listing.text.contains(
            QStringLiteral("Продаём доску &amp; брус: 5+5=10, скидка 7%, арт. #12 &lt;b&gt;не жирно&lt;/b&gt;")));
        EXPECT_TRUE(listing.text.contains(QStringLiteral("ООО «Тест &amp; Ко» = 100% + #1")));
        EXPECT_FALSE(listing.text.contains(u"<b>не жирно"));
    }
}

TEST_F(SampleBoardsTest, ShowsAReceivedCharacterReferenceAsTheCharacter)
{
    // What a browser sends for "м³" from a windows-1251 page: "м&#179;".
    const QString text = QStringLiteral("Брус 10 м&#179;, не &#xZZ; и не &amp;");
    // enc() turns the reference's "&" and "#" into "%26" and "%23", so it arrives whole inside the
    // message instead of cutting the query short. "&#xZZ;" has no hex digits and is therefore no
    // reference.
    const QByteArray target = "cgi-bin/gb_add?action=add&id=10195&name=" + enc(QStringLiteral("Иван"))
        + "&email=" + enc(QStringLiteral("a@b.ru")) + "&message=" + enc(text);
    ASSERT_EQ(fetch(base(SiteKind::GuestbookHost) + QString::fromLatin1(target)).status, 200);
    const Fetched listing = fetch(base(SiteKind::GuestbookHost) + QStringLiteral("cgi-bin/gb?id=10195"));
    // The reference stays one, so the page shows "м³"; everything else is text.
    EXPECT_TRUE(listing.text.contains(QStringLiteral("Брус 10 м&#179;, не &amp;#xZZ; и не &amp;amp;")))
        << listing.text.toStdString();
}

TEST_F(SampleBoardsTest, TakesFormPostsInTheirCharset)
{
    SampleSite& catalogue = boards->site(SiteKind::LinkCatalogue);
    // The catalogue's own add form: posted to the "=add" address.
    const Fetched posted
        = fetch(base(SiteKind::LinkCatalogue) + QStringLiteral("?action=add&db=oil&category=1"), "POST",
            "db=oil&action=add_links&Category=1&Name=" + enc(QStringLiteral("Нефтебаза"))
                + "&Description=" + enc(QStringLiteral("Мазут М100, налив")));
    EXPECT_EQ(posted.status, 200);
    // The address says action=add while the body says action=add_links, and the ad must be added
    // all the same. The key joins the db and category values, here "oil" and "1".
    EXPECT_EQ(catalogue.listing(QStringLiteral("oil/1")).first().text, u"Мазут М100, налив");

    // A board's own form, with the body declared as UTF-8.
    SampleSite& trade = boards->site(SiteKind::TradeBoard);
    const Fetched own = fetch(base(SiteKind::TradeBoard) + QStringLiteral("cgi-bin/board.pl?cat=sale"), "POST",
        "name=" + QStringLiteral("Станкоцентр").toUtf8().toPercentEncoding()
            + "&text=" + QStringLiteral("Станок 16К20").toUtf8().toPercentEncoding(),
        "application/x-www-form-urlencoded; charset=UTF-8");
    // The body is UTF-8 although the board's pages are windows-1251. The checks below hold only if
    // the charset declared with the body decides how it is decoded.
    EXPECT_EQ(own.status, 302);
    EXPECT_EQ(trade.listing(QStringLiteral("sale")).first().name, u"Станкоцентр");
    EXPECT_EQ(trade.listing(QStringLiteral("sale")).first().text, u"Станок 16К20");
}

TEST_F(SampleBoardsTest, RefusesSubmissionsABoardWouldRefuse)
{
    struct Case
    {
        const char* name;
        SiteKind kind;
        const char* target;
    };
    // Each row breaks one thing: an empty text, an empty name, a board number, a command and a db
    // value that the site does not accept.
    const Case cases[] = {
        { "no_text", SiteKind::GuestbookHost, "cgi-bin/gb_add?action=add&id=10208&name=X&email=a%40b.ru&message=" },
        { "no_name", SiteKind::MetalExchange, "message.php?update_type=insert&board=1&name=&message=abcdef" },
        { "unknown_board", SiteKind::GuestbookHost, "cgi-bin/gb_add?action=add&id=1&name=X&message=abcdef" },
        { "unknown_command", SiteKind::MetalExchange, "message.php?update_type=delete&board=1&name=X&message=abcdef" },
        { "unknown_rubric", SiteKind::LinkCatalogue, "?action=add_links&db=gold&Category=2&Name=X&Description=abcdef" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleSite& site = boards->site(c.kind);
        // The listings of all the site's boards are recorded, not just the one addressed, so an ad
        // that lands on a wrong board is noticed too.
        QList<QList<SampleAd>> before;
        for (const QString& key : site.boardKeys())
            before << site.listing(key);
        const Fetched answer = fetch(base(c.kind) + QString::fromLatin1(c.target));
        EXPECT_EQ(answer.status, 200);
        // A refusal also comes with status 200, so only the wording of the page tells it from
        // success.
        EXPECT_TRUE(answer.text.contains(u"не добавлено"));
        // Refused submissions are recorded as well, marked as not accepted, which is why the last
        // entry belongs to this request.
        EXPECT_FALSE(site.received().last().accepted);
        QList<QList<SampleAd>> after;
        for (const QString& key : site.boardKeys())
            after << site.listing(key);
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(before.size(), after.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].size(), after[i].size());
    }
}

TEST(SampleBoards, FixedPortsStopAndRestart)
{
    // Other programs on the machine may hold ports; take the first block of
    // twelve that is free.
    int portBase = 0;
    QString error;
    std::unique_ptr<SampleBoards> first;
    // Tries 21000, 21400 and so on, twenty blocks at most, and stops at the first that starts. By
    // then the counter has already moved on by 400, so portBase keeps the value that was used.
    for (int candidate = 21000; !first && candidate < 29000; candidate += 400) {
        first = SampleBoards::start(SiteTable::defaults(), candidate, &error);
        portBase = candidate;
    }
    ASSERT_NE(first, nullptr) << error.toStdString();
    // Each site's port is the base plus the numeric value of its kind, so changing the order of
    // the enum moves the ports.
    for (SiteKind kind : AllSiteKinds) {
        EXPECT_EQ(first->sites().baseAddress(kind),
            QStringLiteral("http://127.0.0.1:%1/").arg(portBase + static_cast<int>(kind)));
    }
    // The ports are taken: a second set cannot start there.
    QString busy;
    EXPECT_EQ(SampleBoards::start(SiteTable::defaults(), portBase, &busy), nullptr);
    EXPECT_TRUE(busy.contains(u"занят"));

    // A stopped site no longer answers; the others still do.
    first->stop(SiteKind::CompanyBbs);
    // Status 0 means that no answer came at all, not that the site answered with an error page.
    EXPECT_EQ(fetch(first->sites().baseAddress(SiteKind::CompanyBbs) + QStringLiteral("bbs/symet.shtml")).status, 0);
    EXPECT_EQ(fetch(first->sites().baseAddress(SiteKind::WebForum) + QStringLiteral("wb.php?board=7442")).status, 200);

    // Destruction frees every port at once.
    first.reset();
    // Uses the very same base, so a single port still held by the destroyed set would make this
    // start fail.
    auto again = SampleBoards::start(SiteTable::defaults(), portBase, &error);
    EXPECT_NE(again, nullptr) << error.toStdString();
}

TEST(SampleBoards, SlowAnswersSendTheFirstHalfAtOnce)
{
    auto boards = SampleBoards::start(SiteTable::defaults());
    ASSERT_NE(boards, nullptr);
    // Far longer than the test may take: the first half must come without it.
    boards->setSlowAnswers(SiteKind::GuestbookHost, std::chrono::minutes(5));
    const QUrl base(boards->sites().baseAddress(SiteKind::GuestbookHost));
    httplib::Client client(base.host().toStdString(), base.port());
    std::string received;
    // Returning false from the receiver makes the client cancel the request. The result is then
    // empty even though bytes have arrived, so the checks look at the collected text.
    const httplib::Result result = client.Get("/cgi-bin/gb?id=10208", [&](const char* data, size_t length) {
        received.append(data, length);
        return false; // enough: hang up after the first piece
    });
    EXPECT_FALSE(result); // cancelled by us, not completed
    EXPECT_NE(received.find("<a name=\"entries\">"), std::string::npos);
    // The anchor of the entries must be in what came at once, and the reference to gb_add must
    // not; together they show that the rest was held back.
    EXPECT_EQ(received.find("gb_add"), std::string::npos);
    // Destruction does not wait for the delay.
}

TEST(SamplePages, AnAdWithoutAPlaceShowsNoStrayCommaOrBrackets)
{
    SampleAd ad;
    ad.name = QStringLiteral("Иван");
    ad.text = QStringLiteral("Продаю доску обрезную");
    ad.date = QStringLiteral("18.12.2026 17:43");
    // Copied before the city is set, so the two ads differ in nothing else.
    SampleAd placed = ad;
    placed.city = QStringLiteral("Пермь");
    const SiteTable sites = SiteTable::defaults();
    for (SiteKind kind : AllSiteKinds) {
        SCOPED_TRACE(siteKindName(kind).toStdString());
        // The pages are built directly from one board with one ad; no site has to run for this.
        const QList<SampleBoard> boards { { QStringLiteral("1"), 0, QStringLiteral("Лес"), QStringLiteral("x"),
            { ad } } };
        const QString page = boardPage({ kind, sites, boards }, boards.first());
        // Makes sure the ad is on the page at all. Without it, a page that left the ad out would
        // pass the search below.
        ASSERT_TRUE(page.contains(ad.date));
        // Each pattern is what joining text around an empty field leaves behind. "(" + city + ", "
        // + date with no city would give "(, 18.12.2026 17:43)", caught by the first one.
        for (const char* stray : { "(, ", ", )", "()", "— , ", ", ,", ", <", "> , " })
            EXPECT_FALSE(page.contains(QString::fromUtf8(stray))) << stray;
    }
    // With a city, the guest book shows it in front of the date.
    const QList<SampleBoard> boards { { QStringLiteral("1"), 0, QStringLiteral("Лес"), QStringLiteral("x"),
        { placed } } };
    EXPECT_TRUE(boardPage({ SiteKind::GuestbookHost, sites, boards }, boards.first())
                    .contains(QStringLiteral("(Пермь, 18.12.2026 17:43)")));
}

// A connection that writes and reads raw bytes, each read waiting at most
// `wait` for the server.
class RawConnection
{
public:
    RawConnection(int port, std::chrono::seconds wait)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval timeout { static_cast<time_t>(wait.count()), 0 };
        ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        // Kept as a flag because gtest's ASSERT macros cannot be used in a constructor. Callers
        // check connected() before they send.
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawConnection() { ::close(m_socket); }
    // A copy would close the same descriptor a second time, so the tests hold their connections
    // through unique_ptr.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }
    bool send(const std::string& bytes)
    {
        // MSG_NOSIGNAL makes a write to a connection the server has ended return an error instead
        // of raising SIGPIPE, which would end the whole test program. A partial write counts as a
        // failure too.
        return ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // What came before the server closed the connection or fell silent for
    // the wait; `closed` says which.
    std::string receive(bool* closed)
    {
        std::string received;
        char buffer[4096];
        while (true) {
            // Zero means the server closed the connection in order. A negative count is the
            // timeout or another error, and leaves `closed` false.
            const ssize_t n = ::recv(m_socket, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                *closed = n == 0;
                return received;
            }
            received.append(buffer, size_t(n));
        }
    }

private:
    int m_socket = -1;
    bool m_connected = false;
};

int portOf(const SampleBoards& boards, SiteKind kind)
{
    return QUrl(boards.sites().baseAddress(kind)).port();
}

TEST(SampleBoards, ClientsThatSendSlowlyLeaveRoomForOthers)
{
    auto boards = SampleBoards::start(SiteTable::defaults());
    ASSERT_NE(boards, nullptr);
    const int port = portOf(*boards, SiteKind::GuestbookHost);
    // More slow clients than a browser opens to one host, each sending its
    // header a line at a time, never quite timing out.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 10; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port, std::chrono::seconds(1)));
        ASSERT_TRUE(slow.back()->connected());
        // No empty line follows, so the header stays unfinished and the server has to go on
        // waiting for more.
        ASSERT_TRUE(slow.back()->send("GET /cgi-bin/gb?id=10208 HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    std::atomic<bool> done { false };
    std::thread trickle([&] {
        // At most 30 rounds of 200 ms, about six seconds, so the thread ends by itself even if
        // `done` were never set.
        for (int round = 0; round < 30 && !done; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (auto& connection : slow)
                (void)connection->send("X-Slow: 1\r\n");
        }
    });
    // Meanwhile an ordinary request is answered without waiting for them.
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    client.set_read_timeout(2);
    const httplib::Result result = client.Get("/cgi-bin/gb?id=10208");
    // The thread is stopped and joined before the first ASSERT after its start. A failed ASSERT
    // returns from the test, and destroying a thread that is still joinable ends the program.
    done = true;
    trickle.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

// Many more clients dripping their headers than the site has workers: each
// is ended at the header's deadline, and an ordinary request is answered
// after that instead of waiting for ever.
TEST(SampleBoards, ClientsThatNeverFinishTheirHeaderAreEndedAtItsDeadline)
{
    auto boards = SampleBoards::start(SiteTable::defaults());
    ASSERT_NE(boards, nullptr);
    // Set before any client connects, so that it covers all of them.
    boards->setHeaderDeadline(std::chrono::seconds(1));
    const int port = portOf(*boards, SiteKind::GuestbookHost);
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 150; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port, std::chrono::seconds(1)));
        ASSERT_TRUE(slow.back()->connected());
        ASSERT_TRUE(slow.back()->send("GET /cgi-bin/gb?id=10208 HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    std::atomic<bool> done { false };
    std::thread trickle([&] {
        // Unlike in the test above there is no limit on the rounds: the dripping goes on until the
        // ordinary request has its result, so nothing but the server's deadline can end these
        // clients.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (auto& connection : slow)
                (void)connection->send("X-Slow: 1\r\n");
        }
    });
    httplib::Client client("127.0.0.1", port);
    // Much longer than the two seconds above, because this request may have to wait until the
    // server has ended clients ahead of it.
    client.set_connection_timeout(30);
    client.set_read_timeout(30);
    const httplib::Result result = client.Get("/cgi-bin/gb?id=10208");
    done = true;
    trickle.join();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // The dripping clients were ended: the server closed on them.
    int ended = 0;
    // Reading first collects whatever the server still sent and then reports how the connection
    // ended. Each client must have been closed on; one that merely falls silent for its one-second
    // wait is not counted.
    for (auto& connection : slow) {
        bool closed = false;
        (void)connection->receive(&closed);
        ended += closed ? 1 : 0;
    }
    EXPECT_EQ(ended, int(slow.size()));
}

TEST(SampleBoards, AHeaderThatStallsEndsTheConnection)
{
    auto boards = SampleBoards::start(SiteTable::defaults());
    ASSERT_NE(boards, nullptr);
    // The read timeout's own answer, well before the header's deadline.
    boards->setHeaderDeadline(std::chrono::seconds(30));
    // The client's four seconds must be longer than the server's own read timeout. Otherwise
    // receive() would give up first and report the connection as still open.
    RawConnection silent(portOf(*boards, SiteKind::WebForum), std::chrono::seconds(4));
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(silent.send("GET /wb.php?board=7442 HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    // The server gives up on the header, says so and closes, each step well
    // within the client's wait.
    bool closed = false;
    const std::string answer = silent.receive(&closed);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // answer begins with the text.
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << answer;
    EXPECT_TRUE(closed);
}

TEST(SampleBoards, AnUnreadableContentLengthIsRefusedAtOnce)
{
    auto boards = SampleBoards::start(SiteTable::defaults());
    ASSERT_NE(boards, nullptr);
    const int port = portOf(*boards, SiteKind::EquipmentBoard);
    // The second value is one more than 64 bits can hold and would wrap around to 0. "12abc" and
    // "+5" are forms that a lenient number parser accepts, so they show that the whole field has
    // to be plain digits.
    const struct
    {
        const char* length;
        bool refused;
    } rows[] = {
        { "-1", true }, { "18446744073709551616", true }, // 2^64
        { "99999999999999999999999", true }, { "12abc", true }, { "+5", true },
        { "0", false }, // answered as the board answers an empty form
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        RawConnection connection(port, std::chrono::seconds(5));
        ASSERT_TRUE(connection.connected());
        // No body is sent in any row. "Connection: close" makes the server end the connection
        // after an ordinary answer, so receive() need not wait out its five seconds.
        ASSERT_TRUE(connection.send(std::string("POST /cgi-bin/add.pl HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                "Connection: close\r\n"
                                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                                "Content-Length: ")
            + row.length + "\r\n\r\n"));
        bool closed = false;
        const std::string answer = connection.receive(&closed);
        // Checked first, because without any answer the row "0" would pass the comparison below:
        // false would equal false.
        ASSERT_EQ(answer.rfind("HTTP/1.1 ", 0), 0u) << "no answer";
        EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0) == 0, row.refused) << answer.substr(0, 200);
    }
}

TEST(SampleBoards, CarriesTheConfiguredGuestbookHandle)
{
    SiteTable configured = SiteTable::defaults();
    // Set before the start, as the table is handed to the boards there.
    ASSERT_TRUE(configured.setNetGuestbookUser(QStringLiteral("oilbook")));
    auto boards = SampleBoards::start(configured);
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(boards->sites().netGuestbookUser(), u"oilbook");
    const QString base = boards->sites().baseAddress(SiteKind::NetGuestbook);
    EXPECT_EQ(fetch(base + QStringLiteral("cgi-bin/book.cgi?user=oilbook&action=show")).status, 200);
    // Only the configured handle has a book; another one gets 404.
    EXPECT_EQ(fetch(base + QStringLiteral("cgi-bin/book.cgi?user=neft&action=show")).status, 404);
}

} // namespace
