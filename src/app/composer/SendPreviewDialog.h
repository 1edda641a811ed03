#pragma once

#include "composer/SendPreview.h"

#include <QDialog>
#include <QPointer>
#include <functional>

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
class SendPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    // `passedOver`: the ticked boards that get no request, listed below the
    // requests with the reason, each to be opened for posting by hand.
    explicit SendPreviewDialog(
        const QList<SendPreviewRow>& rows, const QList<PassedOverBoard>& passedOver = {}, QWidget* parent = nullptr);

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
    // The boards that get nothing; null when there are none.
    QTreeWidget* passedOverList() const { return m_passedOver; }
    QPushButton* openBoardButton() const { return m_openBoard; }

Q_SIGNALS:
    // The user wants to post on this board by hand.
    void openBoard(const QString& viewAddress);

private:
    QTreeWidget* m_list;
    QTreeWidget* m_passedOver = nullptr;
    QPushButton* m_openBoard = nullptr;
    QPlainTextEdit* m_details;
    QCheckBox* m_showNextTime;
    QPushButton* m_send;
    QPushButton* m_cancel;
};

// The list of ticked boards that get no request: board and reason, the view
// address under Qt::UserRole of column 0. Shared by the windows before and after sending.
QTreeWidget* passedOverTree(const QList<PassedOverBoard>& passedOver, QWidget* parent);

// Asks through the window above, modally; a board the user opens from it
// goes to `openBoard`.
class DialogSendConfirmation final : public SendConfirmation
{
public:
    DialogSendConfirmation(QWidget* parent, std::function<void(const QString&)> openBoard)
        : m_parent(parent)
        , m_openBoard(std::move(openBoard))
    { }
    Answer confirm(const QList<SendPreviewRow>& rows, const QList<PassedOverBoard>& passedOver) override;

private:
    QPointer<QWidget> m_parent;
    std::function<void(const QString&)> m_openBoard;
};

} // namespace nivaro
