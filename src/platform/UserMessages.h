#pragma once

#include <QString>

namespace nivaro {

// Every message the program shows the user goes through this interface, so
// that tests read what the user would have been shown instead of a modal box
// blocking them. The window's implementation shows message boxes titled
// "Nivaro".
class UserMessages
{
public:
    virtual ~UserMessages() = default;
    // An input error: warning icon, an OK button.
    virtual void warning(const QString& text) = 0;
    // A notice: information icon, an OK button.
    virtual void information(const QString& text) = 0;
    // A plain message box without an icon.
    virtual void plain(const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool question(const QString& text) = 0;
};

} // namespace nivaro
