#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWidget;

namespace nivaro {

// Filters the keyboard shortcuts of the embedded browser. Each Control
// shortcut can be disabled (it then does nothing in the browser) or enabled;
// an enabled shortcut is also announced by `shortcutPressed`, so that the
// window can give it a meaning the browser lacks (Control+F: find).
//
// Key and modifier codes are the Windows virtual-key codes the window's
// set-up is written in: letters by their upper-case code, 17 for Control;
// also 187 and 189 (the "=/+" and "-" keys), 107 and 109 (keypad plus
// and minus) and 96 (keypad zero), for the zoom keys.
class BrowserShortcutFilter : public QObject
{
    Q_OBJECT
public:
    static constexpr int ControlKeyCode = 17;

    // What a shortcut does once set.
    enum class Shortcut {
        Disabled, // does nothing in the browser
        Enabled, // works in the browser and is announced by shortcutPressed
    };

    explicit BrowserShortcutFilter(QObject* parent = nullptr);

    // Off: shortcuts that were not set keep working in the browser. On:
    // they are all disabled.
    void setBlockUnlisted(bool on) { m_blockUnlisted = on; }
    // Off: the filter lets every key through.
    void setActive(bool on) { m_active = on; }
    void setKey(int keyCode, int modifierCode, Shortcut shortcut);

    // Filters the view's keys and those of its focus proxy, whichever
    // widget the browser makes that later.
    void attach(QWidget* view);
    void detach();

Q_SIGNALS:
    void shortcutPressed(const QKeySequence& shortcut);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchFocusProxy();

    bool m_blockUnlisted = true;
    bool m_active = false;
    QSet<QKeyCombination> m_enabled;
    QSet<QKeyCombination> m_disabled;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_proxy;
};

} // namespace nivaro
