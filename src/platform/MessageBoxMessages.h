/*
 * Declares the message box form of UserMessages, with an optional parent widget.
 */
#pragma once

#include "platform/UserMessages.h"

#include <QPointer>
#include <QWidget>

namespace nivaro {

// Message boxes with the program's title "Nivaro".
class MessageBoxMessages final : public UserMessages {
public:
    explicit MessageBoxMessages(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    void warning(const QString& text) override;
    void information(const QString& text) override;
    void plain(const QString& text) override;
    bool question(const QString& text) override;

private:
    // Turns null when the widget is destroyed, so later boxes simply open without a parent.
    QPointer<QWidget> m_parent;
};

} // namespace nivaro
