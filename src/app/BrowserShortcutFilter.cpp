#include "app/BrowserShortcutFilter.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QList>
#include <QWidget>

namespace nivaro {

namespace {

std::optional<Qt::KeyboardModifier> modifierFromCode(int code)
{
    switch (code) {
    case 16:
        return Qt::ShiftModifier;
    case 17:
        return Qt::ControlModifier;
    case 18:
        return Qt::AltModifier;
    default:
        return std::nullopt;
    }
}

// The Qt keys of a Windows virtual-key code: letters and digits have the
// same codes; the zoom keys are the "=/+" and "-" keys of the main block and
// the keypad's plus, minus and zero.
QList<Qt::Key> keysFromCode(int code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return { Qt::Key(code) };
    switch (code) {
    case 187:
        return { Qt::Key_Equal, Qt::Key_Plus }; // VK_OEM_PLUS
    case 189:
        return { Qt::Key_Minus }; // VK_OEM_MINUS
    case 107:
        return { Qt::Key_Plus }; // VK_ADD
    case 109:
        return { Qt::Key_Minus }; // VK_SUBTRACT
    case 96:
        return { Qt::Key_0 }; // VK_NUMPAD0
    default:
        return {};
    }
}

} // namespace

BrowserShortcutFilter::BrowserShortcutFilter(QObject* parent)
    : QObject(parent)
{ }

void BrowserShortcutFilter::setKey(int keyCode, int modifierCode, Shortcut shortcut)
{
    const std::optional<Qt::KeyboardModifier> modifier = modifierFromCode(modifierCode);
    const QList<Qt::Key> keys = keysFromCode(keyCode);
    if (!modifier)
        return;
    for (Qt::Key key : keys) {
        const QKeyCombination combination(*modifier, key);
        m_enabled.remove(combination);
        m_disabled.remove(combination);
        (shortcut == Shortcut::Enabled ? m_enabled : m_disabled).insert(combination);
    }
}

void BrowserShortcutFilter::attach(QWidget* view)
{
    detach();
    m_view = view;
    if (!view)
        return;
    view->installEventFilter(this);
    watchFocusProxy();
}

void BrowserShortcutFilter::detach()
{
    if (m_view)
        m_view->removeEventFilter(this);
    if (m_proxy)
        m_proxy->removeEventFilter(this);
    m_view = nullptr;
    m_proxy = nullptr;
}

void BrowserShortcutFilter::watchFocusProxy()
{
    // The browser makes its render widget, which takes the keys, after the
    // view exists and may replace it; follow it.
    QWidget* proxy = m_view ? m_view->focusProxy() : nullptr;
    if (proxy == m_proxy)
        return;
    if (m_proxy)
        m_proxy->removeEventFilter(this);
    m_proxy = proxy;
    if (m_proxy)
        m_proxy->installEventFilter(this);
}

bool BrowserShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view
        && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished
            || event->type() == QEvent::FocusIn))
        watchFocusProxy();

    const QEvent::Type type = event->type();
    if (!m_active || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Control+plus is typed with Shift on most layouts.
    if (key->key() == Qt::Key_Plus)
        modifiers &= ~Qt::ShiftModifier;
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const QKeyCombination combination(modifiers, Qt::Key(key->key()));

    if (m_enabled.contains(combination)) {
        // A key the render widget leaves unaccepted goes on to the view: announce it once.
        if (type == QEvent::KeyPress && (watched == m_proxy || !m_proxy))
            Q_EMIT shortcutPressed(QKeySequence(combination));
        return false;
    }
    if (m_disabled.contains(combination) || m_blockUnlisted) {
        // Swallowed: neither the browser nor any window shortcut sees it.
        event->accept();
        return true;
    }
    return false;
}

} // namespace nivaro
