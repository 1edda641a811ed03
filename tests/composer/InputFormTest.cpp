#include "app/composer/InputForm.h"

#include "app/composer/SendDialog.h"
#include "app/composer/SendPreviewDialog.h"
#include "catalogue/BoardSelection.h"
#include "catalogue/SiteTable.h"
#include "composer/AdArchive.h"
#include "platform/DateTimeText.h"
#include "platform/Settings.h"
#include "support/LoopbackServer.h"
#include "support/RecordingConfirmation.h"
#include "support/RecordingMessages.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// What the archive list shows after the key for the ad that fill() types.
const QString SavedEntry = QStringLiteral(" = Лес · Иван & Ко · Продаю лес=#%€");

// Types `text` key by key, as the user would; QTest's own keyClicks knows
// ASCII only.
void typeText(QWidget* widget, const QString& text)
{
    // Goes by UTF-16 units, which suits the Cyrillic and the euro sign used here; a character
    // outside the basic plane would arrive as two halves. The key code is left unknown because the
    // text of the event carries the character.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

struct InputFormFixture : ::testing::Test
{
    // The fixed status 200 is what the "ответ сервера 200" texts and the recorded httpStatus in
    // the tests below come from.
    LoopbackServer server { LoopbackServer::Answer { 200, "ok" } };
    QTemporaryDir dir;
    RecordingMessages messages;
    RecordingConfirmation confirmation;
    std::unique_ptr<BoardSelection> boards;

    void SetUp() override
    {
        auto settings = programSettings();
        settings->remove(QStringLiteral("InputForm"));
        settings->setValue(QStringLiteral("Composer/SendPreview"), true);
        SiteTable sites = SiteTable::defaults();
        ASSERT_TRUE(sites.setBaseAddress(SiteKind::GuestbookHost, server.base()));
        boards = std::make_unique<BoardSelection>(sites);
        boards->ShowBoards(); // section "Лес", slot 0 selected
    }
    QString archivePath() const { return dir.filePath(QStringLiteral("Messages.ini")); }
    std::unique_ptr<InputForm> makeForm()
    {
        auto form = std::make_unique<InputForm>(*boards, messages, nullptr, archivePath());
        form->setSendConfirmation(&confirmation);
        return form;
    }
    QString historyPath() const { return dir.filePath(QStringLiteral("PostingHistory.jsonl")); }
    // The submissions the board received; the reads of its page that look
    // for the ad afterwards are not among them.
    QList<QByteArray> submissions() const
    {
        QList<QByteArray> lines;
        for (const QByteArray& line : server.requestLines())
            if (line.contains("gb_add"))
                lines.append(line);
        return lines;
    }
    // Submits and waits until every answer is in; false when no sending began.
    static bool submitAndWait(InputForm& form)
    {
        // A new window may take the old one's address: the guard tells them apart.
        const QPointer<SendDialog> before = form.sendDialog();
        form.cmdSubmit->click();
        SendDialog* dialog = form.sendDialog();
        if (!dialog || (before && dialog == before.data()))
            return false;
        QSignalSpy done(dialog, &SendDialog::allFinished);
        return done.wait(10000);
    }
    static void fill(InputForm& form)
    {
        typeText(form.txtName, QStringLiteral("  Иван & Ко "));
        typeText(form.txtCity, QStringLiteral("Пермь"));
        typeText(form.txtPhone, QStringLiteral("+7 342 1"));
        typeText(form.txtEmail, QStringLiteral("ivan@mail.ru"));
        typeText(form.txtMessage, QStringLiteral("Продаю лес"));
        QTest::keyClick(form.txtMessage, Qt::Key_Return);
        typeText(form.txtMessage, QStringLiteral("=#%€"));
    }
};

} // namespace

TEST_F(InputFormFixture, LayoutOrderAndFreshFields)
{
    auto form = makeForm();
    EXPECT_EQ(form->txtWWW->text(), QStringLiteral("http://"));
    EXPECT_TRUE(form->txtName->text().isEmpty());
    EXPECT_EQ(form->frInput->title(), QStringLiteral("Форма ввода"));
    EXPECT_EQ(form->Frame1->title(), QStringLiteral("Разместить на"));
    EXPECT_EQ(
        form->txtName->geometry(), QRect(form->twips(1350), form->twips(360), form->twips(4155), form->twips(330)));
    EXPECT_EQ(form->chkURL[11]->y(), form->twips(4050));
    EXPECT_EQ(form->cmdSubmit->text(), QStringLiteral("Отправить"));
    EXPECT_EQ(form->labels[0]->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    EXPECT_NE(form->labels[2]->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    EXPECT_TRUE(form->cmbMsg->toolTip().contains(archivePath()));

    QList<QWidget*> expected { form->txtName, form->txtCity, form->txtAddress, form->txtPhone, form->txtFax,
        form->txtEmail, form->txtWWW, form->txtMessage, form->cmdSave, form->cmdSubmit, form->cmdReset };
    for (QCheckBox* box : form->chkURL)
        expected.append(box);
    expected << form->cmdSelect << form->cmdUnselect << form->cmdLoad << form->cmbMsg;
    for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
        QWidget* next = expected[i]->nextInFocusChain();
        while (next && next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next, expected[i + 1]) << "after " << i;
    }
}

TEST_F(InputFormFixture, ChecklistIsRebuiltAtEveryShow)
{
    auto form = makeForm();
    form->show();
    // Box 0 is ticked because SetUp left slot 0 selected in the board selection; the checklist
    // takes its ticks from there when the form is shown.
    EXPECT_TRUE(form->chkURL[0]->isChecked());
    EXPECT_EQ(form->chkURL[0]->text(), boards->slot(0).caption);
    EXPECT_EQ(form->chkURL[0]->property("tag").toString(), boards->slot(0).viewAddress);
    EXPECT_TRUE(form->chkURL[10]->isVisible());
    EXPECT_FALSE(form->chkURL[11]->isVisible()); // "Лес" has eleven boards
    // A tick made by hand, which must not outlive the next show. After it box 3 alone is set,
    // because clickBoard(3) also moves the selection away from slot 0.
    form->chkURL[5]->setChecked(true);

    boards->clickBoard(3);
    EXPECT_FALSE(form->chkURL[3]->isChecked()); // not until shown again
    form->hide();
    form->show();
    for (int i = 0; i < BoardSlotCount; ++i)
        EXPECT_EQ(form->chkURL[i]->isChecked(), i == 3) << i;

    form->cmdSelect->click();
    EXPECT_TRUE(form->chkURL[11]->isChecked()); // hidden boxes too
    form->cmdUnselect->click();
    for (QCheckBox* box : form->chkURL)
        EXPECT_FALSE(box->isChecked());
}

TEST_F(InputFormFixture, SaveResetLoadAndSaveAgain)
{
    auto form = makeForm();
    QSignalSpy status(form.get(), &InputForm::statusMessage);
    form->show();
    EXPECT_EQ(form->cmbMsg->count(), 0);
    form->cmdLoad->click(); // an empty list: nothing happens
    EXPECT_TRUE(form->CurrentKey().isEmpty());

    fill(*form);
    EXPECT_EQ(form->ObjName(), QStringLiteral("Иван & Ко"));
    EXPECT_EQ(form->ObjDesc(), QStringLiteral("Продаю лес=#%€"));
    form->cmdSave->click();
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.last().toStdString();
    const QString key = form->CurrentKey();
    ASSERT_FALSE(key.isEmpty());
    ASSERT_EQ(form->cmbMsg->count(), 1);
    EXPECT_EQ(form->cmbMsg->currentText(), key + SavedEntry);

    form->cmdReset->click();
    EXPECT_TRUE(form->CurrentKey().isEmpty());
    EXPECT_TRUE(form->ObjName().isEmpty());
    EXPECT_EQ(form->txtWWW->text(), QStringLiteral("http://"));
    EXPECT_EQ(form->cmbMsg->count(), 1);

    form->cmdLoad->click();
    EXPECT_EQ(form->CurrentKey(), key);
    EXPECT_EQ(form->txtName->text(), QStringLiteral("Иван & Ко"));
    EXPECT_EQ(form->txtMessage->toPlainText(), QStringLiteral("Продаю лес=#%€")); // one line

    form->txtPhone->setText(QStringLiteral("999-999"));
    form->cmdSave->click();
    // Saved again, the ad keeps its one entry, and the status bar says where it went.
    ASSERT_EQ(form->cmbMsg->count(), 1);
    EXPECT_EQ(form->cmbMsg->currentText(), key + SavedEntry);
    EXPECT_EQ(form->Archive().records().size(), 1);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last()[0].toString(),
        QStringLiteral("Объявление сохранено в архиве под номером 1: ") + QDir::toNativeSeparators(archivePath()));

    // A restart lists the ad once, with the new phone.
    auto restarted = makeForm();
    ASSERT_EQ(restarted->cmbMsg->count(), 1);
    restarted->cmdLoad->click();
    EXPECT_EQ(restarted->ObjPhone(), QStringLiteral("999-999"));
}

TEST_F(InputFormFixture, SaveNeedsNoPhoneButRefusesUnstorableText)
{
    // Saving and submitting check different things: an ad without a phone can be kept in the
    // archive but not sent.
    auto form = makeForm();
    fill(*form);
    form->txtPhone->clear();
    form->cmdSave->click();
    EXPECT_TRUE(messages.shown.isEmpty());
    form->cmdSubmit->click();
    EXPECT_EQ(messages.last(), QStringLiteral("Необходимо ввести правильный телефон!"));
    EXPECT_EQ(messages.shown.last().kind, RecordingMessages::Shown::Warning);

    // Reset also clears the key left by the first save. That makes the empty key at the end proof
    // that the refused save assigned none, and the count of 1 is still the first save's entry.
    form->cmdReset->click();
    fill(*form);
    form->txtMessage->setPlainText(QStringLiteral("Продаю 中"));
    form->cmdSave->click();
    EXPECT_TRUE(messages.last().contains(QStringLiteral("«Объявление»")));
    EXPECT_EQ(form->cmbMsg->count(), 1);
    EXPECT_TRUE(form->CurrentKey().isEmpty());
}

TEST_F(InputFormFixture, SubmitSendsTheEncodedRequestToTheBoard)
{
    auto form = makeForm();
    form->show();
    fill(*form);
    form->cmdSubmit->click();
    ASSERT_TRUE(messages.shown.isEmpty()) << messages.last().toStdString();

    const QString base = server.base();
    ASSERT_EQ(form->RequestTexts().size(), 1);
    EXPECT_EQ(form->RequestTexts()[0].first, QStringLiteral("0"));
    EXPECT_EQ(form->RequestTexts()[0].second,
        base
            + QStringLiteral("cgi-bin/gb_add?action=add&id=10208&name=Иван & Ко"
                             "&email=ivan@mail.ru&message=Продаю лес=#%€"));

    // The list before sending showed exactly what then went out.
    ASSERT_EQ(confirmation.asked.size(), 1);
    ASSERT_EQ(confirmation.asked[0].size(), 1);
    EXPECT_EQ(confirmation.asked[0][0].board, boards->slot(0).caption);
    EXPECT_EQ(confirmation.asked[0][0].request, form->RequestTexts()[0].second);

    SendDialog* dialog = form->sendDialog();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy done(dialog, &SendDialog::allFinished);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(dialog->rowCount(), 1);
    EXPECT_EQ(dialog->boardText(0), boards->slot(0).caption);
    EXPECT_EQ(dialog->resultText(0), QStringLiteral("Отправлено (ответ сервера 200)"));
    EXPECT_EQ(dialog->progressValue(), 1);
    ASSERT_EQ(submissions().size(), 1);
    EXPECT_EQ(submissions().value(0).toStdString(),
        "GET /cgi-bin/gb_add?action=add&id=10208&name=%C8%E2%E0%ED+%26+%CA%EE"
        "&email=ivan%40mail.ru&message=%CF%F0%EE%E4%E0%FE+%EB%E5%F1%3D%23%25%88 HTTP/1.1");
    EXPECT_EQ("GET /" + confirmation.asked[0][0].wire.mid(server.base().size()) + " HTTP/1.1", submissions().value(0));
}

TEST_F(InputFormFixture, FailedCheckBuildsNothingAndKeepsTheLastRequests)
{
    auto form = makeForm();
    form->show();
    fill(*form);
    form->cmdSubmit->click();
    ASSERT_EQ(form->Requests().size(), 1);
    QSignalSpy done(form->sendDialog(), &SendDialog::allFinished);
    ASSERT_TRUE(done.wait(10000));

    // Blanks alone count as no name. The city is cut to one letter at the same time, yet a single
    // message comes, the one about the name, and Requests() still holds the one request of the
    // first submit.
    form->txtName->setText(QStringLiteral("   "));
    form->txtCity->setText(QStringLiteral("Я"));
    form->cmdSubmit->click();
    EXPECT_EQ(messages.last(), QStringLiteral("Необходимо ввести Имя!"));
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(form->Requests().size(), 1);
}

TEST_F(InputFormFixture, FieldsSurviveARestart)
{
    {
        // The inner scope destroys the first form before the second is built. Nothing is saved to
        // the archive, so the fields come back through storeProperties() alone, and the message
        // keeps the line break that an archived ad loses.
        auto form = makeForm();
        fill(*form);
        form->storeProperties();
    }
    auto restored = makeForm();
    EXPECT_EQ(restored->txtName->text(), QStringLiteral("  Иван & Ко ")); // stored untrimmed
    EXPECT_EQ(restored->txtMessage->toPlainText(), QStringLiteral("Продаю лес\n=#%€"));
    EXPECT_EQ(restored->txtWWW->text(), QStringLiteral("http://"));
}

TEST_F(InputFormFixture, ScrollBarsFollowTheRoomGiven)
{
    auto form = makeForm();
    // isVisible() is false for children of a window that is not shown, so the form must be shown
    // before its scroll bars are checked.
    form->show();
    const int frInputLeft = form->frInput->x();
    // Too small both ways, so both bars appear, and with them the corner piece, which goes again
    // once the vertical bar is no longer needed.
    form->resize(form->twips(9700), form->twips(5000));
    EXPECT_TRUE(form->vbarWindow->isVisible());
    EXPECT_TRUE(form->hbarWindow->isVisible());
    EXPECT_TRUE(form->picCorner->isVisible());

    // One step of the bar is one pixel of the frame: at the maximum the frame has moved left by
    // exactly that value.
    form->hbarWindow->setValue(form->hbarWindow->maximum());
    EXPECT_EQ(form->frInput->x(), frInputLeft - form->hbarWindow->maximum());
    // Once the width suffices, the bar disappears and the frame must return to its unscrolled
    // place; otherwise its left part would stay out of reach with no bar to bring it back.
    form->resize(form->twips(12000), form->twips(5000));
    EXPECT_FALSE(form->hbarWindow->isVisible());
    EXPECT_EQ(form->frInput->x(), frInputLeft);

    form->resize(form->twips(12000), form->twips(9000));
    EXPECT_FALSE(form->vbarWindow->isVisible());
    EXPECT_FALSE(form->picCorner->isVisible());
}

// An archive the program cannot read is told once, as the composer first
// opens, and left as it is.
TEST_F(InputFormFixture, AnUnreadableArchiveIsToldWhenTheComposerOpens)
{
    QByteArray noise;
    for (int i = 0; i < 900; ++i)
        noise.append(char(i % 3 == 0 ? 0 : 0xC0 + i % 32));
    {
        QFile f(archivePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(noise);
    }
    auto form = makeForm();
    EXPECT_TRUE(messages.shown.isEmpty());
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.isEmpty(); }));
    EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Warning);
    EXPECT_EQ(messages.last(), AdArchive::unreadableArchiveText(archivePath()));
    form->hide();
    form->show();
    QTest::qWait(50);
    EXPECT_EQ(messages.shown.size(), 1);
    QFile f(archivePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), noise);
}

// A composer made small before it is first shown (as in a small window) has
// both bars from the start, and the wheel brings its buttons into view. (A
// field that does not scroll itself passes the turn on to the form; Qt does
// that only for the system's own events, so the form is turned here.)
TEST_F(InputFormFixture, TheWheelScrollsASmallComposerFromItsFirstShow)
{
    auto form = makeForm();
    form->resize(450, 300);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(form->vbarWindow->isVisible());
    ASSERT_TRUE(form->hbarWindow->isVisible());
    const QRect view(0, 0, form->width() - form->vbarWindow->width(), form->height() - form->hbarWindow->height());
    const auto shown = [&](QWidget* w) { return view.contains(QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size())); };
    ASSERT_FALSE(shown(form->cmdSubmit));

    const auto turn = [&](QPoint delta) {
        const QPoint at(view.width() / 2, 5);
        QWheelEvent wheel(
            at, form->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.get(), &wheel);
    };
    for (int i = 0; i < 20 && !shown(form->cmdSubmit); ++i)
        turn(QPoint(0, -120));
    EXPECT_GT(form->vbarWindow->value(), 0);
    // Down as far as it goes, the buttons show whole where the frame is in view.
    EXPECT_EQ(form->vbarWindow->value(), form->vbarWindow->maximum());
    EXPECT_TRUE(shown(form->cmdSubmit));
    // A sideways turn moves the frames right; up again, back to the top.
    turn(QPoint(-120, 0));
    EXPECT_GT(form->hbarWindow->value(), 0);
    for (int i = 0; i < 20; ++i)
        turn(QPoint(0, 120));
    EXPECT_EQ(form->vbarWindow->value(), 0);
}

// In a composer smaller than its frames, Tab scrolls each control it reaches
// into view: the checklist on the right, the buttons below, and back to the
// first field.
TEST_F(InputFormFixture, TabScrollsTheFocusedControlIntoView)
{
    auto form = makeForm();
    // Wide enough for the widest field, not for both frames.
    form->resize(form->twips(6200), form->twips(3000));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(form->hbarWindow->isVisible());
    ASSERT_TRUE(form->vbarWindow->isVisible());
    const QRect view(0, 0, form->width() - form->vbarWindow->width(), form->height() - form->hbarWindow->height());
    form->txtName->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached;
    int scrolledRight = 0;
    int scrolledDown = 0;
    for (int i = 0; i < 30; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!reached.contains(focused))
            reached.append(focused);
        const QRect shown(focused->mapTo(form.get(), QPoint(0, 0)), focused->size());
        EXPECT_TRUE(view.contains(shown))
            << focused->metaObject()->className() << " " << focused->objectName().toStdString() << " at step " << i;
        scrolledRight = std::max(scrolledRight, form->hbarWindow->value());
        scrolledDown = std::max(scrolledDown, form->vbarWindow->value());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_TRUE(reached.contains(form->chkURL[0]));
    EXPECT_TRUE(reached.contains(form->cmbMsg));
    EXPECT_GT(scrolledRight, 0);
    EXPECT_GT(scrolledDown, 0);
}

TEST_F(InputFormFixture, TheListWindowShowsEveryRequestAndCancelSendsNothing)
{
    auto form = makeForm();
    form->setSendConfirmation(nullptr); // the real window
    form->show();
    fill(*form);
    form->SelectAll(); // the hidden twelfth box does not count

    struct Seen
    {
        int rows = -1;
        QStringList boards, requests, wires;
        bool showNextTime = false;
    } seen;
    QTimer::singleShot(0, form.get(), [&seen] {
        auto* dialog = qobject_cast<SendPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.rows = dialog->rowCount();
        for (int i = 0; i < dialog->rowCount(); ++i) {
            seen.boards << dialog->boardText(i);
            seen.requests << dialog->requestText(i);
            seen.wires << dialog->wireText(i);
        }
        seen.showNextTime = dialog->showNextTimeBox()->isChecked();
        dialog->cancelButton()->click();
    });
    form->cmdSubmit->click();

    // Every request of the submit, board by board, with its address text
    // and its wire bytes.
    ASSERT_EQ(seen.rows, form->Requests().size());
    ASSERT_GT(seen.rows, 1);
    for (int i = 0; i < seen.rows; ++i) {
        EXPECT_EQ(seen.boards[i], form->Requests()[i].caption) << i;
        EXPECT_EQ(seen.requests[i], form->Requests()[i].request.text()) << i;
        EXPECT_TRUE(seen.wires[i].startsWith(QStringLiteral("http://"))) << i;
        EXPECT_FALSE(seen.wires[i].contains(u' ')) << i;
    }
    EXPECT_TRUE(seen.wires[0].contains(QStringLiteral("name=%C8%E2%E0%ED+%26+%CA%EE")));
    EXPECT_TRUE(seen.showNextTime);
    // Cancelled: nothing went out, nothing recorded.
    QTest::qWait(100);
    EXPECT_EQ(form->sendDialog(), nullptr);
    EXPECT_TRUE(server.requestLines().isEmpty());
    EXPECT_TRUE(form->history().read().isEmpty());
}

TEST_F(InputFormFixture, TheListCanBeTurnedOffAndOnAgain)
{
    auto form = makeForm();
    form->show();
    fill(*form);
    confirmation.answer = { true, false }; // "send all", box cleared
    ASSERT_TRUE(submitAndWait(*form));
    EXPECT_FALSE(sendPreviewEnabled());
    // The sending window offers the list again, unticked.
    EXPECT_FALSE(form->sendDialog()->previewBox()->isChecked());

    form->txtMessage->setPlainText(QStringLiteral("Другой текст объявления"));
    ASSERT_TRUE(submitAndWait(*form));
    EXPECT_EQ(confirmation.asked.size(), 1); // not asked the second time
    EXPECT_EQ(submissions().size(), 2);

    form->sendDialog()->previewBox()->setChecked(true);
    EXPECT_TRUE(sendPreviewEnabled());
}

TEST_F(InputFormFixture, EverySendIsRecordedAndShownWhenTheAdIsLoaded)
{
    auto form = makeForm();
    form->show();
    fill(*form);
    // Saved before sending so that the ad has a key, which the posting record then carries; an
    // unsaved ad is recorded without one.
    form->cmdSave->click();
    const QString key = form->CurrentKey();
    ASSERT_FALSE(key.isEmpty());
    ASSERT_TRUE(submitAndWait(*form));

    // Read by a separate PostingHistory from the file itself, so the check does not lean on what
    // the form holds in memory.
    const QList<PostingRecord> records = PostingHistory(historyPath()).read();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].archiveKey, key);
    EXPECT_EQ(records[0].board, boards->slot(0).caption);
    EXPECT_EQ(records[0].boardAddress, boards->slot(0).viewAddress);
    EXPECT_EQ(records[0].httpStatus, 200);
    EXPECT_TRUE(records[0].reached());
    // The digest is taken from ObjDesc(), the joined single line, and not from the text as it
    // stands in the message field.
    EXPECT_EQ(records[0].textDigest, PostingHistory::digestOf(form->ObjDesc()));
    EXPECT_LE(records[0].time.secsTo(QDateTime::currentDateTimeUtc()), 60);

    // The next run: loading the ad says where and when it went.
    auto restarted = makeForm();
    // The spy is in place before the load, because the message is emitted during the click.
    // status[0][0] is the first argument of the first emission.
    QSignalSpy status(restarted.get(), &InputForm::statusMessage);
    restarted->cmdLoad->click();
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0][0].toString().startsWith(QStringLiteral("Объявление отправлялось 1 раз,")))
        << status[0][0].toString().toStdString();
    EXPECT_TRUE(restarted->sendHistoryText().contains(boards->slot(0).caption));
    EXPECT_TRUE(restarted->sendHistoryText().contains(
        records[0].time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
}

TEST_F(InputFormFixture, SendingTheSameTextAgainWithinAWeekAsksFirst)
{
    auto form = makeForm();
    form->show();
    fill(*form);
    ASSERT_TRUE(submitAndWait(*form)); // never saved: recorded without a key
    ASSERT_TRUE(messages.shown.isEmpty());

    // "No": the board that has it is left out, and here that is all of them.
    messages.answer = false;
    form->cmdSubmit->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Question);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("за последние 7 дней")));
    EXPECT_TRUE(messages.shown[0].text.contains(boards->slot(0).caption));
    EXPECT_EQ(submissions().size(), 1);
    EXPECT_EQ(confirmation.asked.size(), 1);

    // With a second board ticked, "no" still sends to the new one.
    form->chkURL[1]->setChecked(true);
    ASSERT_TRUE(submitAndWait(*form));
    ASSERT_EQ(confirmation.asked.size(), 2);
    ASSERT_EQ(confirmation.asked[1].size(), 1);
    EXPECT_EQ(confirmation.asked[1][0].board, boards->slot(1).caption);

    // "Yes": both go again.
    messages.answer = true;
    ASSERT_TRUE(submitAndWait(*form));
    EXPECT_EQ(confirmation.asked[2].size(), 2);

    // A week later nobody asks.
    form->setHistoryClock([] { return QDateTime::currentDateTimeUtc().addDays(8); });
    messages.shown.clear();
    ASSERT_TRUE(submitAndWait(*form));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(InputFormFixture, ADamagedHistoryNeverBlocksSendingNorTouchesTheArchive)
{
    {
        QFile damaged(historyPath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"key\":\"x\",\"text\"\n\xff\xfe garbage\n[[[");
    }
    auto form = makeForm();
    form->show();
    fill(*form);
    form->cmdSave->click();
    QFile archive(archivePath());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray archiveBefore = archive.readAll();
    archive.close();

    ASSERT_TRUE(submitAndWait(*form));
    EXPECT_EQ(submissions().size(), 1);
    EXPECT_EQ(form->history().read().size(), 1); // the damage skipped, the new record whole
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_EQ(archive.readAll(), archiveBefore);
}

TEST_F(InputFormFixture, AHistoryThatCannotBeWrittenStillLetsTheAdGo)
{
    // A path that is a folder cannot be opened for writing whatever rights the tests run with, so
    // this makes the failure dependable.
    ASSERT_TRUE(QDir().mkpath(historyPath())); // a folder where the file should be
    auto form = makeForm();
    form->show();
    fill(*form);
    // The failed record is reported once through the status message, while the result row still
    // says that the ad was sent.
    QSignalSpy status(form.get(), &InputForm::statusMessage);
    ASSERT_TRUE(submitAndWait(*form));
    EXPECT_EQ(form->sendDialog()->resultText(0), QStringLiteral("Отправлено (ответ сервера 200)"));
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0][0].toString().startsWith(QStringLiteral("История отправки не записана")));
}

TEST_F(InputFormFixture, AFailedSaveSaysSoAndIsNotListedAsSaved)
{
    ASSERT_TRUE(QDir().mkpath(archivePath())); // a folder where the file should be
    auto form = makeForm();
    form->show();
    fill(*form);
    form->cmdSave->click();

    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Warning);
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Объявление не записано в файл ")))
        << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains(QStringLiteral("на месте файла находится папка")));
    const QString key = form->CurrentKey();
    ASSERT_FALSE(key.isEmpty()); // the next save rewrites this ad, not a new one
    const QString mark = QString::fromUtf8(AdArchive::NotWrittenMark);
    ASSERT_EQ(form->cmbMsg->count(), 1);
    EXPECT_EQ(form->cmbMsg->currentText(), key + SavedEntry + mark);
    // The box is too narrow for the mark; its list opens wide enough to read it.
    const QAbstractItemView* list = form->cmbMsg->view();
    const int entryWidth = list->fontMetrics().horizontalAdvance(form->cmbMsg->currentText());
    ASSERT_GT(entryWidth, form->cmbMsg->width() - 40);
    EXPECT_GE(list->minimumWidth(), entryWidth);

    // The cause removed, the next save reaches the file, silently, and the
    // earlier entry loses its mark.
    ASSERT_TRUE(QDir(archivePath()).removeRecursively());
    form->cmdSave->click();
    EXPECT_EQ(messages.shown.size(), 1) << messages.last().toStdString();
    EXPECT_EQ(form->CurrentKey(), key);
    ASSERT_EQ(form->cmbMsg->count(), 1);
    EXPECT_EQ(form->cmbMsg->itemText(0), key + SavedEntry);
    auto restarted = makeForm();
    ASSERT_EQ(restarted->cmbMsg->count(), 1);
    EXPECT_EQ(restarted->cmbMsg->itemText(0), key + SavedEntry);
}

TEST_F(InputFormFixture, DatesAreRussianInTheListAndInTheHistory)
{
    // The tests run under LC_ALL=C.UTF-8, a machine without a Russian locale.
    ASSERT_NE(QLocale::system().language(), QLocale::Russian);
    const QRegularExpression russian(QStringLiteral("^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)"));
    auto form = makeForm();
    form->show();
    fill(*form);
    const QDateTime before = QDateTime::currentDateTime();
    form->cmdSave->click();
    const QString key = form->CurrentKey();
    const QRegularExpressionMatch keyMatch = russian.match(key);
    ASSERT_TRUE(keyMatch.hasMatch()) << key.toStdString();
    EXPECT_EQ(keyMatch.captured(1), key);
    const QDateTime saved = QDateTime::fromString(key, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    EXPECT_LE(std::abs(saved.secsTo(before)), 5) << key.toStdString();
    EXPECT_EQ(form->cmbMsg->currentText(), key + SavedEntry);

    // The history's lines name the time the same way.
    ASSERT_TRUE(submitAndWait(*form));
    const QList<PostingRecord> records = form->history().read();
    ASSERT_EQ(records.size(), 1);
    form->cmdLoad->click();
    const QString shown = dateTimeText(records[0].time.toLocalTime());
    EXPECT_TRUE(russian.match(shown).hasMatch()) << shown.toStdString();
    EXPECT_TRUE(form->sendHistoryText().startsWith(shown)) << form->sendHistoryText().toStdString();
}

TEST_F(InputFormFixture, LabelsTakeTheDefaultColourAndOneFont)
{
    auto form = makeForm();
    form->show();
    const QColor navy(0, 0, 128);
    const QColor red(192, 0, 0);
    // Asks the application for its palette for labels, which leaves out colours set on this one
    // label, so the expected value does not come from the form under test.
    const QColor plain = QApplication::palette(form->labels[2]).color(QPalette::WindowText);
    // Child widgets inherit colours from their parent, so the navy of the frames could spread to
    // labels and boxes. If the default were navy too, the checks below could not notice it.
    ASSERT_NE(plain, navy);
    // One entry for each label, in the order of form->labels: 0, 1, 3, 5 and 7 are red. A label
    // added to the form needs an entry here, as the loop runs to the size of that list.
    const bool required[] = { true, true, false, true, false, true, false, true };
    for (int i = 0; i < int(form->labels.size()); ++i) {
        const QLabel* label = form->labels[i];
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), required[i] ? red : plain);
        // One font for all, the whole caption in sight, right edges in line.
        EXPECT_EQ(label->font().pointSizeF(), form->labels[0]->font().pointSizeF());
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
        EXPECT_LT(label->geometry().right(), form->txtName->x());
    }
    EXPECT_EQ(form->labels[7]->text(), QStringLiteral("Объявление:"));
    EXPECT_EQ(form->labels[2]->text(), QStringLiteral("Адрес:"));
    for (QCheckBox* box : form->chkURL)
        EXPECT_EQ(box->palette().color(QPalette::WindowText), plain);
    // The frames' own captions stay navy.
    EXPECT_EQ(form->frInput->palette().color(QPalette::WindowText), navy);
}

TEST_F(InputFormFixture, ACharacterTheBoardCannotTakeIsToldOnceAndGoesAsAReference)
{
    auto form = makeForm();
    form->show();
    fill(*form);
    form->txtMessage->setPlainText(QStringLiteral("Продаю брус, 10 м³, и ещё 5 м³"));
    ASSERT_TRUE(submitAndWait(*form));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].kind, RecordingMessages::Shown::Information);
    EXPECT_EQ(messages.last(),
        QStringLiteral("Поле «Объявление» содержит знак «³», которого нет в кодировке "
                       "доски (windows-1251): он будет отправлен как «&#179;»."));
    ASSERT_EQ(submissions().size(), 1);
    EXPECT_TRUE(submissions().value(0).contains("10+%EC%26%23179%3B%2C")) << submissions().value(0).toStdString();
    // The same ad cannot be saved: the archive's code page has no such character either.
    form->cmdSave->click();
    EXPECT_TRUE(messages.last().contains(QStringLiteral("нельзя сохранить в архиве")));
}

TEST(SendPreviewWindow, ALongRequestIsElidedInTheMiddleAndCopiedWhole)
{
    const QString request = QStringLiteral("http://127.0.0.1:8080/cgi-bin/gb_add?action=add&id=10208&name=Иван"
                                           "&email=ivan@mail.ru&message=")
        + QString(400, u'ж') + QStringLiteral("конец");
    const QByteArray wire = "http://127.0.0.1:8080/cgi-bin/gb_add?action=add&id=10208&name=%C8%E2%E0%ED"
                            "&email=ivan%40mail.ru&message="
        + QByteArray(400, 'x') + "END";
    SendPreviewDialog dialog({ { QStringLiteral("0"), QStringLiteral("Лес: книга"), request, wire } });
    dialog.show();
    QTreeWidget* list = dialog.list();
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    // Too long for its column: the picture is elided, the text is whole.
    EXPECT_GT(list->fontMetrics().horizontalAdvance(request), list->columnWidth(1));
    const QTreeWidgetItem* item = list->topLevelItem(0);
    EXPECT_EQ(item->text(1), request);
    EXPECT_EQ(item->toolTip(1), request);
    EXPECT_EQ(item->toolTip(2), QString::fromLatin1(wire));
    // The chosen row in full below the list.
    EXPECT_TRUE(dialog.details()->toPlainText().contains(request));
    EXPECT_TRUE(dialog.details()->toPlainText().contains(QString::fromLatin1(wire)));
    EXPECT_TRUE(dialog.details()->isReadOnly());
    // Ctrl+C in the list copies the chosen cell whole.
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0), 1);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), request);
    list->setCurrentItem(list->topLevelItem(0), 2);
    EXPECT_EQ(dialog.copyCurrent(), QString::fromLatin1(wire));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromLatin1(wire));
}
