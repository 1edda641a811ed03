#include "app/MessageBoxMessages.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

namespace nivaro {

namespace {

const QString Title = QStringLiteral("Nivaro");

// A label wraps only between words: a long run without a blank (an
// address, a quoted value) gets invisible break chances, so that the box
// keeps a readable width instead of cutting it off.
QString breakable(const QString& text)
{
    constexpr int LongestRun = 60;
    QString out;
    out.reserve(text.size() + text.size() / LongestRun);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > LongestRun && !c.isLowSurrogate()) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

// A message box of a fixed size, with a title and a close button but no
// minimise or maximise button, standing in the middle of its owner's window
// (a window manager left to itself may put it anywhere).
class CentredBox final : public QMessageBox
{
public:
    CentredBox(Icon icon, const QString& text, StandardButtons buttons, QWidget* owner)
        : QMessageBox(icon, Title, breakable(text), buttons, owner,
            Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                | Qt::WindowCloseButtonHint)
    { }

protected:
    void showEvent(QShowEvent* event) override
    {
        // The box has its final size once its own show handling has run.
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            move(centredPosition(*this, parentWidget()));
    }
};

int show(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons, QWidget* owner)
{
    CentredBox box(icon, text, buttons, owner);
    return box.exec();
}

} // namespace

QPoint centredPosition(const QWidget& box, const QWidget* owner)
{
    const QSize size = box.frameGeometry().size();
    QRect area;
    if (owner && owner->window()->isVisible())
        area = owner->window()->frameGeometry();
    else if (const QScreen* screen = box.screen())
        area = screen->availableGeometry();
    QRect placed(QPoint(), size);
    placed.moveCenter(area.center());
    // Never off the screen, whatever the owner's place.
    if (const QScreen* screen = owner ? owner->screen() : box.screen()) {
        const QRect screenArea = screen->availableGeometry();
        placed.moveLeft(std::clamp(
            placed.left(), screenArea.left(), std::max(screenArea.left(), screenArea.right() - size.width() + 1)));
        placed.moveTop(std::clamp(
            placed.top(), screenArea.top(), std::max(screenArea.top(), screenArea.bottom() - size.height() + 1)));
    }
    return placed.topLeft();
}

void MessageBoxMessages::warning(const QString& text)
{
    show(QMessageBox::Warning, text, QMessageBox::Ok, m_parent);
}

void MessageBoxMessages::information(const QString& text)
{
    show(QMessageBox::Information, text, QMessageBox::Ok, m_parent);
}

void MessageBoxMessages::plain(const QString& text)
{
    show(QMessageBox::NoIcon, text, QMessageBox::Ok, m_parent);
}

bool MessageBoxMessages::question(const QString& text)
{
    return show(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, m_parent) == QMessageBox::Yes;
}

} // namespace nivaro
