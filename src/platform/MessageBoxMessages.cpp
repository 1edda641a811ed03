/*
 * Shows each message in a modal box and returns once the user has closed it.
 */
#include "platform/MessageBoxMessages.h"

#include <QMessageBox>

namespace nivaro {

namespace {
const QString Title = QStringLiteral("Nivaro");
}

void MessageBoxMessages::warning(const QString& text)
{
    QMessageBox::warning(m_parent, Title, text);
}

void MessageBoxMessages::information(const QString& text)
{
    QMessageBox::information(m_parent, Title, text);
}

void MessageBoxMessages::plain(const QString& text)
{
    // Built by hand because QMessageBox's static functions each bring an icon.
    QMessageBox box(QMessageBox::NoIcon, Title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool MessageBoxMessages::question(const QString& text)
{
    // Closing the box without choosing counts as No.
    return QMessageBox::question(m_parent, Title, text) == QMessageBox::Yes;
}

} // namespace nivaro
