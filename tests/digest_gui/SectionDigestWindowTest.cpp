#include "E2eWindow.h"
#include "app/DigestCommands.h"
#include "catalogue/Catalogue.h"
#include "digest/AdFilter.h"
#include "digest/SectionDigest.h"
#include "digest/SeenAds.h"
#include "sampleboards/SampleSite.h"
#include "support/FindWidget.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace nivaro::e2e {

namespace {

constexpr int Wood = 0;

class SectionDigestWindow : public E2eCase
{
protected:
    DigestCommands& digest() { return window->digestCommands(); }

    // Chooses the section on the options panel and presses "Все доски раздела".
    bool openDigest(int section)
    {
        if (!widget<QToolButton>(*window, "chkOptions").isChecked())
            widget<QToolButton>(*window, "chkOptions").click();
        widget<QPushButton>(*window, "optSection", section).click();
        QSignalSpy shown(&digest(), &DigestCommands::digestShown);
        widget<QPushButton>(*window, "cmdDigest").click();
        return shown.wait(60000) || shown.count() > 0;
    }
    int visibleAds()
    {
        return evaluate(*window,
            QStringLiteral("Array.from(document.querySelectorAll('[%1]'))"
                           ".filter(function(e){return e.offsetParent!==null;}).length")
                .arg(AdAttribute))
            .toInt();
    }
    int newMarks()
    {
        return evaluate(*window, QStringLiteral("document.querySelectorAll('.%1').length").arg(NewMarkClass)).toInt();
    }
    QStringList boardTexts()
    {
        QStringList texts;
        for (QRadioButton* option : widgetRow<QRadioButton>(*window, "optBoard", nivaro::BoardSlotCount))
            if (!option->isHidden())
                texts.append(option->text());
        return texts;
    }
};

} // namespace

// The digest of "Лес" in the window: every board's listing under its caption
// in catalogue order, all new on a first visit; the filter leaves only the
// ads with the words and counts them; a second visit marks only what was
// added to the boards in between, on the page and on the board list.
TEST_F(SectionDigestWindow, ShowsFiltersAndMarksNewAdsOnTheSecondVisit)
{
    ASSERT_TRUE(openDigest(Wood));
    EXPECT_EQ(widget<QWebEngineView>(*window, "Web").url(), digest().digestPageUrl());
    EXPECT_FALSE(widget<QWidget>(*window, "picOptions").isVisible());
    EXPECT_FALSE(widget<QProgressBar>(*window, "barDigest").isVisible());
    const auto entries = sections()[Wood].boards;
    const QList<BoardOutcome>& outcomes = digest().digest().outcomes();
    ASSERT_EQ(outcomes.size(), qsizetype(entries.size()));
    for (const BoardOutcome& outcome : outcomes)
        EXPECT_EQ(outcome.status, BoardOutcome::Status::Shown);

    // The captions stand in catalogue order.
    const QStringList headings = evaluate(*window,
        QStringLiteral("Array.from(document.querySelectorAll('h2'))"
                       ".map(function(h){return h.innerText.trim();})"))
                                     .toStringList();
    QStringList captions;
    for (const BoardEntry& entry : entries)
        captions.append(QString::fromUtf16(entry.caption));
    EXPECT_EQ(headings, captions);

    const int total = int(digest().shownAds().size());
    ASSERT_GT(total, 11);
    // The written page is uncovered once the window is done with it, which a
    // busy machine can leave for a moment after the digest is shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleAds() == total; }, 20000)) << visibleAds();
    EXPECT_EQ(newMarks(), total);
    // The marks are seen, not the ads' text: a copy of the whole page (its
    // rendered text) and a search do not meet the word.
    EXPECT_FALSE(
        evaluate(*window, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("новое")));
    EXPECT_EQ(
        evaluate(*window,
            QStringLiteral("getComputedStyle(document.querySelector('.%1'),'::before').content").arg(NewMarkClass))
            .toString(),
        QStringLiteral("\"новое\""));
    saveScreenshotIfAsked(*window, QStringLiteral("digest-first-visit"));

    // Filter: case-insensitive, the count beside the box, the rest hidden.
    ASSERT_TRUE(widget<QLineEdit>(*window, "txtFilter").isVisible());
    // Its bar stands in a strip under the page, hiding none of it.
    {
        const QRect bar = widget<QWidget>(*window, "picAds").geometry();
        const QRect page = widget<QWebEngineView>(*window, "Web").geometry();
        EXPECT_FALSE(bar.intersects(page));
        EXPECT_EQ(bar.top(), page.bottom() + 1);
        EXPECT_EQ(bar.width(), page.width());
        EXPECT_EQ(bar.bottom() + 1, widget<QWidget>(*window, "picStatus").geometry().top());
    }
    QSignalSpy filtered(&digest(), &DigestCommands::filtered);
    widget<QLineEdit>(*window, "txtFilter").setText(QStringLiteral("гост"));
    ASSERT_TRUE(filtered.wait(10000));
    const FilterResult expected = filterAds(digest().shownAds(), u"ГОСТ");
    ASSERT_GT(expected.shown, 0);
    ASSERT_LT(expected.shown, total);
    EXPECT_EQ(filtered.last().at(0).toInt(), expected.shown);
    EXPECT_EQ(visibleAds(), expected.shown);
    EXPECT_EQ(widget<QLabel>(*window, "lblAdCount").text(), filterCountText(expected));
    saveScreenshotIfAsked(*window, QStringLiteral("digest-filtered"));
    widget<QLineEdit>(*window, "txtFilter").clear();
    ASSERT_TRUE(filtered.wait(10000));
    EXPECT_EQ(visibleAds(), total);

    // Like any page: found, printed.
    bool found = false;
    int matches = 0;
    widget<QWebEngineView>(*window, "Web")
        .page()
        ->findText(QStringLiteral("Древесина сырье"), {}, [&](const QWebEngineFindTextResult& result) {
            matches = result.numberOfMatches();
            found = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return found; }, 10000));
    EXPECT_GE(matches, 1);
    widget<QWebEngineView>(*window, "Web").page()->findText(QString());
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("digest.pdf"));
    QSignalSpy printed(widget<QWebEngineView>(*window, "Web").page(), &QWebEnginePage::pdfPrintingFinished);
    widget<QWebEngineView>(*window, "Web").page()->printToPdf(pdf);
    ASSERT_TRUE(printed.wait(30000));
    EXPECT_TRUE(printed.last().at(1).toBool());
    EXPECT_GT(QFile(pdf).size(), 10000);
    // Nor does the print.
    QProcess pdfText;
    pdfText.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    ASSERT_TRUE(pdfText.waitForFinished(30000));
    const QString printedText = QString::fromUtf8(pdfText.readAllStandardOutput());
    EXPECT_TRUE(printedText.contains(QStringLiteral("Древесина"))) << printedText.left(300).toStdString();
    EXPECT_FALSE(printedText.contains(QStringLiteral("новое")));

    // Nothing new on the board list yet: the first visit's counts are all.
    QStringList lines = boardTexts();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], captions[i] + newAdsSuffix(outcomes[i].newCount()));

    // Between the visits, every GuestbookHost board gets one ad.
    boards->site(SiteKind::GuestbookHost).addStartAd(QDateTime::currentDateTime().addDays(1));
    ASSERT_TRUE(openDigest(Wood));
    int guestbooks = 0;
    for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
        const bool guestbook = entries[i].kind == SiteKind::GuestbookHost;
        guestbooks += guestbook ? 1 : 0;
        EXPECT_EQ(digest().digest().outcomes()[i].newCount(), guestbook ? 1 : 0) << i;
    }
    ASSERT_GT(guestbooks, 0);
    EXPECT_EQ(newMarks(), guestbooks);
    lines = boardTexts();
    EXPECT_EQ(lines.first(), captions.first() + QStringLiteral(" (1 новое)"));
    EXPECT_EQ(lines.last(), captions.last()); // a ZBookHost board: nothing new
    saveScreenshotIfAsked(*window, QStringLiteral("digest-second-visit"));

    // The board page opened now has nothing new either, and can be filtered.
    ASSERT_TRUE(openBoard(*window, Wood, 0));
    EXPECT_EQ(newMarks(), 0);
    EXPECT_GT(digest().shownAds().size(), 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleAds() == int(digest().shownAds().size()); }, 20000));
    EXPECT_EQ(visibleAds(), int(digest().shownAds().size()));
    widget<QLineEdit>(*window, "txtFilter").setText(QStringLiteral("ГОСТ"));
    ASSERT_TRUE(filtered.wait(10000));
    EXPECT_EQ(visibleAds(), filterAds(digest().shownAds(), u"гост").shown);
    EXPECT_LT(visibleAds(), int(digest().shownAds().size()));
    saveScreenshotIfAsked(*window, QStringLiteral("board-filtered"));
    // The board's own page and back: the marked ads and the words come back too.
    const int kept = visibleAds();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget<QToolButton>(*window, "chkOriginal").isEnabled(); }, 20000));
    widget<QToolButton>(*window, "chkOriginal").click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleAds() == 0; }, 20000));
    // The filter does not reach the board's own page, and says so.
    EXPECT_FALSE(widget<QLineEdit>(*window, "txtFilter").isEnabled());
    EXPECT_EQ(widget<QLabel>(*window, "lblAdCount").text(), filterOffText());
    widget<QToolButton>(*window, "chkOriginal").click();
    ASSERT_TRUE(filtered.wait(10000));
    EXPECT_EQ(visibleAds(), kept);
    EXPECT_TRUE(widget<QLineEdit>(*window, "txtFilter").isEnabled());
    EXPECT_EQ(widget<QLabel>(*window, "lblAdCount").text(), filterCountText(filterAds(digest().shownAds(), u"гост")));
    // Its count on the board list went with the visit.
    EXPECT_EQ(boardTexts().first(), captions.first());
}

// Stop while boards are still on their way: the page comes at once with
// what had arrived and a line for each board stopped; the window never
// waited for a board.
TEST_F(SectionDigestWindow, StopShowsWhatHadArrived)
{
    boards->setSlowAnswers(SiteKind::LinkCatalogue, std::chrono::seconds(20));
    if (!widget<QToolButton>(*window, "chkOptions").isChecked())
        widget<QToolButton>(*window, "chkOptions").click();
    widget<QPushButton>(*window, "optSection", Wood).click();
    QSignalSpy shown(&digest(), &DigestCommands::digestShown);
    widget<QPushButton>(*window, "cmdDigest").click();
    EXPECT_TRUE(widget<QProgressBar>(*window, "barDigest").isVisible());
    EXPECT_TRUE(digest().isRunning());
    // The other boards arrive; the two LinkCatalogue boards hang.
    ASSERT_TRUE(QTest::qWaitFor([&] { return digest().digest().doneCount() >= 9; }, 30000));
    EXPECT_TRUE(digest().isRunning());
    // Meanwhile the page is there, each board on its way.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return widget<QWebEngineView>(*window, "Web").url() == digest().digestPageUrl(); }, 20000));
    saveScreenshotIfAsked(*window, QStringLiteral("digest-running"));
    // The toolbar's Stop stops the digest as well as the page's load.
    EXPECT_TRUE(widget<QPushButton>(*window, "cmdDigestStop").isVisible());
    widget<QToolButton>(*window, "cmdStop").click();
    EXPECT_FALSE(digest().isRunning());
    ASSERT_TRUE(shown.wait(30000));
    boards->setSlowAnswers(SiteKind::LinkCatalogue, std::chrono::milliseconds(0));
    const QString text = evaluate(*window, QStringLiteral("document.body.innerText")).toString();
    EXPECT_EQ(text.count(QStringLiteral("загрузка остановлена")), 2);
    EXPECT_FALSE(widget<QProgressBar>(*window, "barDigest").isVisible());
}

} // namespace nivaro::e2e
