/*
 * Builds the right-click menu from the engine's standard one and shows it at the click. Each
 * request runs build(), which matches the standard entries against the page's actions and uses
 * actionText() both as label and as filter: a page action without a text is dropped. One that
 * stays is replaced by a copy owned by the menu, whose trigger runs the window's back or stop
 * command if one is set, and otherwise the engine's action. Leftover separators go last, and a
 * menu that ends up empty is deleted instead of shown.
 */
#include "app/PageContextMenu.h"

#include <QMenu>
#include <QWebEngineView>
#include <optional>

namespace nivaro {

// A child of the view and deleted with it, which is why a plain reference to the view is enough.
PageContextMenu::PageContextMenu(QWebEngineView& view)
    : QObject(&view)
    , m_view(view)
{
    // The signal connected below is emitted only under this policy.
    m_view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = build();
        // popup() returns at once, so the menu has to delete itself when it closes. An empty one
        // is never shown and so never closes: it is deleted by hand.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->popup(m_view.mapToGlobal(at));
    });
}

QString PageContextMenu::actionText(QWebEnginePage::WebAction action)
{
    using A = QWebEnginePage;
    // An action not listed here, one added by a newer Qt included, gets the empty text and so
    // drops out of the menu.
    switch (action) {
    case A::Back:
        return QStringLiteral("Назад");
    case A::Forward:
        return QStringLiteral("Вперёд");
    case A::Stop:
        return QStringLiteral("Остановить");
    case A::Reload:
        return QStringLiteral("Обновить");
    case A::ReloadAndBypassCache:
        return QStringLiteral("Обновить заново с сайта");
    case A::Cut:
        return QStringLiteral("Вырезать");
    case A::Copy:
        return QStringLiteral("Копировать");
    case A::Paste:
        return QStringLiteral("Вставить");
    case A::PasteAndMatchStyle:
        return QStringLiteral("Вставить как текст");
    case A::Undo:
        return QStringLiteral("Отменить");
    case A::Redo:
        return QStringLiteral("Повторить");
    case A::SelectAll:
        return QStringLiteral("Выделить все");
    case A::Unselect:
        return QStringLiteral("Снять выделение");
    case A::OpenLinkInThisWindow:
        return QStringLiteral("Открыть ссылку");
    case A::CopyLinkToClipboard:
        return QStringLiteral("Копировать адрес ссылки");
    case A::CopyImageToClipboard:
        return QStringLiteral("Копировать изображение");
    case A::CopyImageUrlToClipboard:
        return QStringLiteral("Копировать адрес изображения");
    case A::CopyMediaUrlToClipboard:
        return QStringLiteral("Копировать адрес видео или звука");
    case A::ToggleMediaControls:
        return QStringLiteral("Показывать кнопки проигрывателя");
    case A::ToggleMediaLoop:
        return QStringLiteral("Повторять");
    case A::ToggleMediaPlayPause:
        return QStringLiteral("Играть или приостановить");
    case A::ToggleMediaMute:
        return QStringLiteral("Без звука");
    case A::ExitFullScreen:
        return QStringLiteral("Выйти из полноэкранного режима");
    case A::ToggleBold:
        return QStringLiteral("Полужирный");
    case A::ToggleItalic:
        return QStringLiteral("Курсив");
    case A::ToggleUnderline:
        return QStringLiteral("Подчёркнутый");
    case A::ToggleStrikethrough:
        return QStringLiteral("Зачёркнутый");
    case A::AlignLeft:
        return QStringLiteral("По левому краю");
    case A::AlignCenter:
        return QStringLiteral("По центру");
    case A::AlignRight:
        return QStringLiteral("По правому краю");
    case A::AlignJustified:
        return QStringLiteral("По ширине");
    case A::Indent:
        return QStringLiteral("Увеличить отступ");
    case A::Outdent:
        return QStringLiteral("Уменьшить отступ");
    case A::InsertOrderedList:
        return QStringLiteral("Нумерованный список");
    case A::InsertUnorderedList:
        return QStringLiteral("Маркированный список");
    default:
        // A new window or tab, downloads, saving, the page's source, the
        // developer tools, closing: not offered.
        return QString();
    }
}

QMenu* PageContextMenu::build()
{
    QMenu* menu = m_view.createStandardContextMenu();
    // The flags are passed along because setParent() with a parent alone resets them, and the menu
    // would become a plain child widget instead of a popup.
    menu->setParent(&m_view, menu->windowFlags());
    // A copy of the list, since the loop inserts and removes entries.
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->isSeparator() || action->menu())
            continue;
        std::optional<QWebEnginePage::WebAction> which;
        // The page has one QAction object for each web action, so comparing pointers identifies
        // the entry whatever its text says. NoWebAction is -1, so the search starts at 0.
        for (int i = QWebEnginePage::NoWebAction + 1; i < QWebEnginePage::WebActionCount; ++i) {
            const auto candidate = static_cast<QWebEnginePage::WebAction>(i);
            if (m_view.pageAction(candidate) == action) {
                which = candidate;
                break;
            }
        }
        // Spelling suggestions and other entries made for this click are the
        // page's own words and stay.
        if (!which)
            continue;
        const QString text = actionText(*which);
        if (text.isEmpty()) {
            menu->removeAction(action);
            continue;
        }
        // The engine's action is shared with the page: the menu shows a
        // copy of its own, in Russian, that does the same.
        auto* own = new QAction(text, menu);
        // The state is taken once, which is enough for a menu built anew for each click.
        own->setEnabled(action->isEnabled());
        own->setCheckable(action->isCheckable());
        own->setChecked(action->isChecked());
        std::function<void()> command;
        if (*which == QWebEnginePage::Back && m_back)
            command = m_back;
        else if (*which == QWebEnginePage::Stop && m_stop)
            command = m_stop;
        else
            command = [action] { action->trigger(); };
        // The command is copied into the connection: a later setBack() or setStop() counts from
        // the next menu on.
        connect(own, &QAction::triggered, menu, [command = std::move(command)] { command(); });
        // Inserted before the entry it replaces, so the order stays the same.
        menu->insertAction(action, own);
        menu->removeAction(action);
    }
    // No separator at either end or twice in a row once entries are gone.
    QAction* previous = nullptr;
    // For example, separator, Copy, separator, separator, Reload, separator: the loop drops the
    // first and the fourth, and the check after it drops the last.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator()))
            menu->removeAction(action);
        else
            previous = action;
    }
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
    return menu;
}

} // namespace nivaro
