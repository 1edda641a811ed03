#pragma once

#include "platform/UserMessages.h"

#include <QPointer>
#include <QWidget>

namespace nivaro {

// Where a dialog of `box`'s size stands in the middle of `owner`'s window
// (of the screen without an owner), kept on the screen.
QPoint centredPosition(const QWidget& box, const QWidget* owner);

// Message boxes with the program's title "Nivaro": fixed in size, without
// minimise and maximise buttons, in the middle of the owner's window.
class MessageBoxMessages final : public UserMessages
{
public:
    explicit MessageBoxMessages(QWidget* parent = nullptr)
        : m_parent(parent)
    { }
    void warning(const QString& text) override;
    void information(const QString& text) override;
    void plain(const QString& text) override;
    bool question(const QString& text) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace nivaro
