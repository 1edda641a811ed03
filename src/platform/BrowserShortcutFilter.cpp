#include "platform/BrowserShortcutFilter.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace nivaro {

namespace {

std::optional<Qt::KeyboardModifier> modifierFromCode(int code)
{
    switch (code) {
    case 16: return Qt::ShiftModifier;
    case 17: return Qt::ControlModifier;
    case 18: return Qt::AltModifier;
    default: return std::nullopt;
    }
}

} // namespace

BrowserShortcutFilter::BrowserShortcutFilter(QObject* parent)
    : QObject(parent)
{
}

void BrowserShortcutFilter::setKey(int keyCode, int modifierCode, bool enabled)
{
    const std::optional<Qt::KeyboardModifier> modifier = modifierFromCode(modifierCode);
    // Letters and digits have the same codes as Qt's keys.
    const bool plainKey = (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9');
    if (!modifier || !plainKey)
        return;
    const QKeyCombination combination(*modifier, Qt::Key(keyCode));
    m_enabled.remove(combination);
    m_disabled.remove(combination);
    (enabled ? m_enabled : m_disabled).insert(combination);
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
    if (watched == m_view && (event->type() == QEvent::ChildAdded
                              || event->type() == QEvent::ChildPolished
                              || event->type() == QEvent::FocusIn))
        watchFocusProxy();

    const QEvent::Type type = event->type();
    if (!m_active || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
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
