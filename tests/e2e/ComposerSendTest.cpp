// An ad written in the composer of the real window and sent to the ticked
// boards of two sections: what reaches each sample board, byte for byte, and
// the board's listing when it is opened again.

#include "E2eWindow.h"
#include "app/composer/SendDialog.h"
#include "app/composer/SendPreviewDialog.h"
#include "catalogue/Catalogue.h"
#include "sampleboards/SampleSite.h"
#include "support/FindWidget.h"
#include "support/RecordingMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

using namespace nivaro;
using namespace nivaro::e2e;
using namespace Qt::StringLiterals;

namespace {

// What the user types. Everything is in windows-1251; the ad text holds the
// characters that separate the parts of a request address.
struct TypedAd
{
    QString name = QStringLiteral("ООО «Лесторг & Ко»");
    QString city = QStringLiteral("Пермь");
    QString address = QStringLiteral("ул. Лесная, д. 5, оф. #3");
    QString phone = QStringLiteral("+7 (342) 200-10-20");
    QString fax = QStringLiteral("(342) 200-10-21");
    QString email = QStringLiteral("sbyt+les@lestorg.example");
    QString wwwAfterDefault = QStringLiteral("lestorg.example/?a=1&b=2"); // typed after "http://"
    QString message = QStringLiteral("Продаём ёлку и брус №2: цена=договорная & скидка 5% + доставка "
                                     "#1, 100% сухой");
    QString www() const { return QStringLiteral("http://") + wwwAfterDefault; }
};

// Types `text` key by key into the focused field, each key carrying its
// character as a keyboard of the user's layout sends it (QTest::keyClicks
// knows ASCII only).
void typeInto(QWidget* field, const QString& text)
{
    field->setFocus(Qt::MouseFocusReason);
    for (QChar c : text) {
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, field, key, QString(c), Qt::NoModifier);
    }
}

// Clicks a check box on its box, as the user does.
void tick(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

// A value as a board expects it in its request line: windows-1251 bytes,
// letters, digits and "*-._" as they are, a blank as "+", every other byte
// as %XX.
QByteArray formValue(const QString& text)
{
    QStringEncoder cp1251("windows-1251");
    const QByteArray bytes = cp1251.encode(text);
    EXPECT_FALSE(cp1251.hasError()) << text.toStdString();
    return bytes.toPercentEncoding("*", "~").replace("%20", "+");
}

using Pairs = std::vector<std::pair<QString, QString>>;

// The request a board of `kind` gets for `ad`: its path, then the name=value
// pairs in the order the board's own form sends them.
std::pair<QByteArray, Pairs> expectedRequest(SiteKind kind, const QString& boardKey, const TypedAd& ad)
{
    switch (kind) {
    case SiteKind::GuestbookHost:
        return { "/cgi-bin/gb_add",
            { { u"action"_s, u"add"_s }, { u"id"_s, boardKey }, { u"name"_s, ad.name }, { u"email"_s, ad.email },
                { u"message"_s, ad.message } } };
    case SiteKind::LinkCatalogue:
        return { "/",
            { { u"action"_s, u"add_links"_s }, { u"db"_s, boardKey.section(u'/', 0, 0) },
                { u"Category"_s, boardKey.section(u'/', 1, 1) }, { u"Name"_s, ad.name }, { u"Address"_s, ad.address },
                { u"EMail"_s, ad.email }, { u"Phone"_s, ad.phone }, { u"Fax"_s, ad.fax }, { u"Homepage"_s, ad.www() },
                { u"Description"_s, ad.message } } };
    case SiteKind::MetalExchange:
        return { "/message.php",
            { { u"update_type"_s, u"insert"_s }, { u"board"_s, boardKey }, { u"name"_s, ad.name },
                { u"e_mail"_s, ad.email }, { u"phones"_s, ad.phone }, { u"address"_s, ad.address },
                { u"contact_to"_s, QString() }, { u"message"_s, ad.message } } };
    default:
        ADD_FAILURE() << "no request expected for this kind";
        return {};
    }
}

QByteArray encodedTarget(const QByteArray& path, const Pairs& pairs)
{
    QByteArray target = path;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        target += i == 0 ? '?' : '&';
        target += pairs[i].first.toLatin1() + '=' + formValue(pairs[i].second);
    }
    return target;
}

// What the list window before sending showed, answered with "Отправить все"
// as the user does once it is up.
struct PreviewSeen
{
    bool shown = false;
    QStringList boards;
    QStringList wires;
    QStringList passedOver; // "board: reason" of the boards that get nothing
};

PreviewSeen submitThroughPreview(QPushButton* submit)
{
    PreviewSeen seen;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<SendPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        driver.stop();
        seen.shown = true;
        for (int i = 0; i < dialog->rowCount(); ++i) {
            seen.boards << dialog->boardText(i);
            seen.wires << dialog->wireText(i);
        }
        if (const QTreeWidget* over = dialog->passedOverList()) {
            for (int i = 0; i < over->topLevelItemCount(); ++i)
                seen.passedOver << over->topLevelItem(i)->text(0) + QStringLiteral(": ")
                        + over->topLevelItem(i)->text(1);
        }
        QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    });
    driver.start();
    QTest::mouseClick(submit, Qt::LeftButton); // returns once the list window is answered
    driver.stop();
    return seen;
}

// Gives the window's messages to a recorder for one case, and back after it.
struct MessagesGuard
{
    explicit MessagesGuard(f_Show& w)
        : window(w)
    {
        window.setUserMessages(&messages);
    }
    ~MessagesGuard() { window.setUserMessages(nullptr); }
    f_Show& window;
    RecordingMessages messages;
};

// One section's sending: the slots ticked in the checklist. Only boards of
// the kinds that take a request get one; the others are ticked to show that
// they are left out.
struct SectionSend
{
    int section;
    std::vector<int> tickedSlots;
    std::vector<int> slotsWithRequest;
};

class ComposerSend : public E2eCase
{
protected:
    void SetUp() override
    {
        E2eCase::SetUp();
        if (HasFatalFailure())
            return;
        form = &widget<InputForm>(*window, "InputForm1");
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        if (window && widget<QToolButton>(*window, "chkSubmit").isChecked())
            widget<QToolButton>(*window, "chkSubmit").click();
    }

    // The composer over the catalogue of `section`: the options panel opened,
    // the composer hidden while the section is chosen, then shown again.
    void showComposerFor(int section)
    {
        if (widget<QToolButton>(*window, "chkSubmit").isChecked())
            widget<QToolButton>(*window, "chkSubmit").click();
        if (!widget<QToolButton>(*window, "chkOptions").isChecked())
            widget<QToolButton>(*window, "chkOptions").click();
        ASSERT_TRUE(widget<QPushButton>(*window, "optSection", section).isVisible());
        QTest::mouseClick(&widget<QPushButton>(*window, "optSection", section), Qt::LeftButton);
        ASSERT_TRUE(widget<QPushButton>(*window, "optSection", section).isChecked());
        widget<QToolButton>(*window, "chkSubmit").click();
        ASSERT_TRUE(form->isVisible());
    }

    void writeAd(const TypedAd& ad)
    {
        QTest::mouseClick(form->cmdReset, Qt::LeftButton);
        typeInto(form->txtName, ad.name);
        typeInto(form->txtCity, ad.city);
        typeInto(form->txtAddress, ad.address);
        typeInto(form->txtPhone, ad.phone);
        typeInto(form->txtFax, ad.fax);
        typeInto(form->txtEmail, ad.email);
        form->txtWWW->end(false);
        typeInto(form->txtWWW, ad.wwwAfterDefault);
        typeInto(form->txtMessage, ad.message);
    }

    InputForm* form = nullptr;
};

TEST_F(ComposerSend, AdSentToTheTickedBoardsOfTwoSectionsArrivesAndIsListed)
{
    MessagesGuard guard(*window);
    const TypedAd ad;
    // Лес: two guest books and a link catalogue rubric, and the raw-material
    // book, which takes no request. Металл: both metal exchange boards and a
    // catalogue rubric, and the forum, which takes none either.
    const SectionSend sends[] = {
        { 0, { 1, 3, 9, 10 }, { 1, 3, 9 } },
        { 1, { 0, 4, 6, 7 }, { 0, 6, 7 } },
    };
    const auto all = sections();
    bool written = false;

    for (const SectionSend& send : sends) {
        const SectionEntry& section = all[send.section];
        SCOPED_TRACE(QStringLiteral("section %1").arg(send.section).toStdString());
        showComposerFor(send.section);
        if (HasFatalFailure())
            return;

        // The checklist mirrors the section's boards.
        for (int i = 0; i < int(form->chkURL.size()); ++i) {
            const bool used = i < int(section.boards.size());
            EXPECT_EQ(form->chkURL[i]->isVisibleTo(form), used) << i;
            if (used) {
                EXPECT_EQ(form->chkURL[i]->text(), QString::fromUtf16(section.boards[i].caption)) << i;
            }
        }

        // The ad is written once; the second section gets the same fields.
        if (!written) {
            writeAd(ad);
            written = true;
        }
        EXPECT_EQ(form->txtName->text(), ad.name);
        EXPECT_EQ(form->txtWWW->text(), ad.www());
        EXPECT_EQ(form->txtMessage->toPlainText(), ad.message);

        QTest::mouseClick(form->cmdUnselect, Qt::LeftButton);
        for (int slot : send.tickedSlots)
            tick(form->chkURL[slot]);
        for (int i = 0; i < int(form->chkURL.size()); ++i) {
            const bool ticked
                = std::find(send.tickedSlots.begin(), send.tickedSlots.end(), i) != send.tickedSlots.end();
            EXPECT_EQ(form->chkURL[i]->isChecked(), ticked) << i;
        }

        // How many submissions each ticked board's site had before this sending.
        std::map<SiteKind, qsizetype> before;
        for (int slot : send.tickedSlots) {
            const SiteKind kind = section.boards[slot].kind;
            before[kind] = boards->site(kind).received().size();
        }

        const PreviewSeen preview = submitThroughPreview(form->cmdSubmit);
        ASSERT_TRUE(guard.messages.shown.isEmpty()) << guard.messages.last().toStdString();
        ASSERT_TRUE(preview.shown);
        ASSERT_EQ(preview.wires.size(), qsizetype(send.slotsWithRequest.size()));
        // Every ticked board is accounted for: the ones that take no ads are
        // named apart, before sending and after.
        QStringList passedOver;
        for (int slot : send.tickedSlots) {
            if (std::find(send.slotsWithRequest.begin(), send.slotsWithRequest.end(), slot)
                == send.slotsWithRequest.end())
                passedOver << QString::fromUtf16(section.boards[slot].caption)
                        + QStringLiteral(": эта доска не принимает объявления из программы");
        }
        EXPECT_EQ(preview.passedOver, passedOver);
        SendDialog* dialog = form->sendDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        const int sentRows = int(send.slotsWithRequest.size());
        ASSERT_EQ(dialog->rowCount(), int(send.tickedSlots.size()));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !dialog->isSending() && dialog->progressValue() == sentRows; }, 30000));
        for (int row = sentRows; row < dialog->rowCount(); ++row) {
            EXPECT_EQ(dialog->boardText(row) + QStringLiteral(": ")
                    + dialog->resultText(row).mid(QStringLiteral("Не отправлено: ").size()),
                passedOver.value(row - sentRows));
            EXPECT_TRUE(dialog->resultText(row).startsWith(u"Не отправлено: "))
                << dialog->resultText(row).toStdString();
        }
        // Each board that took the ad is read back: the ad stands on its listing.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (int row = 0; row < sentRows; ++row)
                    if (!dialog->checkText(row).startsWith(u"на доске"))
                        return false;
                return true;
            },
            60000))
            << dialog->checkText(0).toStdString() << " / " << dialog->checkText(sentRows - 1).toStdString();
        for (int row = 0; row < sentRows; ++row) {
            const BoardEntry& entry = section.boards[send.slotsWithRequest[row]];
            EXPECT_EQ(dialog->boardText(row), QString::fromUtf16(entry.caption));
            ASSERT_LT(row, dialog->sender().results().size());
            EXPECT_TRUE(dialog->sender().results()[row].ok()) << dialog->resultText(row).toStdString();
        }

        // The list before sending showed, and each board got, one request with
        // the ad, exactly as a browser sends a form. The requests go out
        // together, so a site may see them in any order.
        std::map<SiteKind, int> expectedCount;
        for (int row = 0; row < int(send.slotsWithRequest.size()); ++row) {
            const BoardEntry& entry = section.boards[send.slotsWithRequest[row]];
            const QString address = entry.viewAddress(boards->sites());
            SCOPED_TRACE(address.toStdString());
            ++expectedCount[entry.kind];
            sample::SampleSite& site = boards->site(entry.kind);
            const auto key = site.boardKeyOf(address);
            ASSERT_TRUE(key.has_value());
            const QList<sample::ReceivedSubmission> fresh = site.received().mid(before[entry.kind]);
            QList<sample::ReceivedSubmission> forBoard;
            for (const sample::ReceivedSubmission& r : fresh) {
                if (r.board == *key)
                    forBoard.append(r);
            }
            ASSERT_EQ(forBoard.size(), 1);
            const sample::ReceivedSubmission& got = forBoard.first();
            const auto [path, pairs] = expectedRequest(entry.kind, *key, ad);
            EXPECT_EQ(preview.boards[row], QString::fromUtf16(entry.caption));
            EXPECT_EQ(preview.wires[row].toStdString(),
                (boards->sites().baseAddress(entry.kind).toLatin1() + encodedTarget(path, pairs).mid(1)).toStdString());
            EXPECT_EQ(got.method, "GET");
            EXPECT_EQ(got.target.toStdString(), encodedTarget(path, pairs).toStdString());
            EXPECT_TRUE(got.accepted);
            ASSERT_EQ(got.fields.pairs().size(), qsizetype(pairs.size()));
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                EXPECT_EQ(got.fields.pairs()[i].first, pairs[i].first);
                EXPECT_EQ(got.fields.pairs()[i].second, pairs[i].second) << pairs[i].first.toStdString();
            }
        }
        // And nothing more: the boards without a request format got none.
        for (const auto& [kind, count] : before)
            EXPECT_EQ(boards->site(kind).received().size(), count + expectedCount[kind]);

        // The window closes with its button, once everything is sent.
        QPushButton* close = dialog->findChild<QPushButton*>(QStringLiteral("closeButton"));
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), u"Закрыть");
        QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->sendDialog() == nullptr; }, 5000));

        // Opened again, every board lists the ad first.
        widget<QToolButton>(*window, "chkSubmit").click();
        ASSERT_FALSE(form->isVisible());
        for (int slot : send.slotsWithRequest) {
            SCOPED_TRACE(QStringLiteral("slot %1").arg(slot).toStdString());
            ASSERT_TRUE(openBoard(*window, send.section, slot));
            const QString shown = evaluate(*window, QStringLiteral("document.body.innerText")).toString();
            EXPECT_TRUE(shown.contains(ad.name)) << shown.left(800).toStdString();
            EXPECT_TRUE(shown.contains(ad.email));
            EXPECT_TRUE(shown.contains(ad.message)) << shown.left(800).toStdString();
            EXPECT_FALSE(readShownPage(*window).html.contains(u"Правила сайта"));
        }
    }
    EXPECT_TRUE(guard.messages.shown.isEmpty()) << guard.messages.last().toStdString();
}

} // namespace
