#pragma once

#include "composer/SendPreview.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace nivaro {

// The window before sending: one row per request with the board, the request
// as text and the encoded address, each elided in the middle with the whole
// text as its tooltip; the chosen row in full below, wrapped and selectable;
// "Отправить все" or "Отмена", and a box that keeps the window from coming
// back.
class SendPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit SendPreviewDialog(const QList<SendPreviewRow>& rows, QWidget* parent = nullptr);

    int rowCount() const;
    QString boardText(int row) const;
    QString requestText(int row) const;
    QString wireText(int row) const;
    bool showNextTime() const;
    // Puts the whole text of the chosen cell on the clipboard (Ctrl+C and
    // the list's menu) and returns it.
    QString copyCurrent() const;

    QTreeWidget* list() const { return m_list; }
    // The chosen row's request and address in full, wrapped.
    QPlainTextEdit* details() const { return m_details; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* cancelButton() const { return m_cancel; }
    QCheckBox* showNextTimeBox() const { return m_showNextTime; }

private:
    QTreeWidget* m_list;
    QPlainTextEdit* m_details;
    QCheckBox* m_showNextTime;
    QPushButton* m_send;
    QPushButton* m_cancel;
};

// Asks through the window above, modally.
class DialogSendConfirmation final : public SendConfirmation {
public:
    explicit DialogSendConfirmation(QWidget* parent)
        : m_parent(parent)
    {
    }
    Answer confirm(const QList<SendPreviewRow>& rows) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace nivaro
