/*
 * Opens real message boxes over a shown window and checks their buttons, size, place and text.
 * Each test hands lookAtBox a callback that raises one box. A timer queued beforehand reads the
 * box into a SeenBox and closes it, after which the test makes its checks on that copy.
 */
#include "app/MessageBoxMessages.h"

#include "platform/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

struct SeenBox
{
    bool shown = false;
    Qt::WindowFlags flags;
    QRect frame;
    bool fixed = false;
    QString text;
};

// Shows `show`'s box over `owner` and looks at it once it is up, then closes it.
SeenBox lookAtBox(QWidget& owner, const std::function<void(MessageBoxMessages&)>& show)
{
    SeenBox seen;
    // Held in a named std::function so that it can queue itself again every 20 ms until the box is
    // visible. It writes to locals by reference, so it relies on `show` not returning before the
    // box has closed.
    std::function<void()> look = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(20, look);
            return;
        }
        seen.shown = true;
        seen.flags = box->windowFlags();
        seen.frame = box->frameGeometry();
        seen.fixed = box->minimumSize() == box->maximumSize();
        seen.text = box->text();
        // Everything must be read before this, since closing the box lets `show` return.
        box->done(QMessageBox::Ok);
    };
    // Queued before `show`, which keeps control until the box closes; queued after it, the look
    // would come too late.
    QTimer::singleShot(0, look);
    MessageBoxMessages boxes(&owner);
    show(boxes);
    return seen;
}

TEST(MessageBoxMessages, FixedBoxesWithoutMinimiseOrMaximiseInTheMiddleOfTheirWindow)
{
    QWidget owner;
    const QRect screen = owner.screen()->availableGeometry();
    // Away from the screen's middle, so that centring on the screen would show.
    owner.setGeometry(screen.left() + 20, screen.top() + 20, screen.width() / 2, screen.height() / 2);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    const QList<std::pair<const char*, std::function<void(MessageBoxMessages&)>>> kinds = {
        { "warning", [](MessageBoxMessages& m) { m.warning(QStringLiteral("Внимание.")); } },
        { "information", [](MessageBoxMessages& m) { m.information(QStringLiteral("Сведения.")); } },
        { "plain", [](MessageBoxMessages& m) { m.plain(QStringLiteral("Просто текст.")); } },
        { "question", [](MessageBoxMessages& m) { m.question(QStringLiteral("Да или нет?")); } },
    };
    for (const auto& [name, show] : kinds) {
        SCOPED_TRACE(name);
        const SeenBox seen = lookAtBox(owner, show);
        ASSERT_TRUE(seen.shown);
        EXPECT_FALSE(seen.flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(seen.flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(seen.flags & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(seen.fixed);
        // Allows for whole-pixel rounding of the centres: an offset of (1, 1) gives 2 and passes,
        // (2, 1) gives 3 and fails.
        EXPECT_LE((seen.frame.center() - owner.frameGeometry().center()).manhattanLength(), 2)
            << seen.frame.center().x() << "," << seen.frame.center().y();
    }
}

TEST(MessageBoxMessages, ALongValueWithoutBlanksWrapsInsideTheScreen)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The expected text is built from the shortener's own result, so any cutting done there does
    // not affect the comparison below.
    const QString value = shownSettingValue(QStringLiteral("http://") + QString(100 * 1024, QLatin1Char('x')));
    const QString text = QStringLiteral("Настройка Sites/ZBookHost = \"%1\" не принята.").arg(value);
    const SeenBox seen = lookAtBox(owner, [&](MessageBoxMessages& m) { m.warning(text); });
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(owner.screen()->availableGeometry().contains(seen.frame));
    // The same text, only with places where a line may break.
    QString shown = seen.text;
    shown.remove(QChar(0x200B));
    EXPECT_EQ(shown, text);
}

} // namespace
