#pragma once

#include "view/PageDialogGate.h"

#include <QDialog>
#include <QPointer>
#include <QWebEnginePage>
#include <functional>

namespace nivaro {

// A dialog a page's script asks for, and the user's answer to it.
struct PageDialogRequest
{
    enum class Kind { Alert, Confirm, Prompt } kind = Kind::Alert;
    QString text;
    QString value; // a prompt's given value
    bool offerRefusal = false; // the second of a document on: "no more of these"
};
struct PageDialogAnswer
{
    bool accepted = false;
    QString value; // a prompt's answer
    bool refuseRest = false;
};

// The boxes that show them, behind an interface so that tests answer them
// without a window. open() shows one without blocking and calls `done` once
// when it is answered or closed; close() closes the open one (no answer).
class PageDialogBoxes
{
public:
    virtual ~PageDialogBoxes() = default;
    virtual void open(const PageDialogRequest& request, std::function<void(const PageDialogAnswer&)> done) = 0;
    virtual void close() = 0;
};

// The real boxes: one small window of the program's, in Russian, that
// leaves the main window usable (its Stop and Open close it).
class QtPageDialogBoxes final : public PageDialogBoxes
{
public:
    explicit QtPageDialogBoxes(QWidget* parent)
        : m_parent(parent)
    { }
    ~QtPageDialogBoxes() override;
    void open(const PageDialogRequest& request, std::function<void(const PageDialogAnswer&)> done) override;
    void close() override;

private:
    QPointer<QWidget> m_parent;
    QPointer<QDialog> m_box;
};

// The shown page: its scripts' dialogs go through the gate and the program's
// own boxes instead of the engine's English ones.
class WindowPage final : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WindowPage(QObject* parent = nullptr);

    void setDialogBoxes(PageDialogBoxes* boxes) { m_boxes = boxes; }
    // The user leaves the page (Stop, Open): an open dialog of it closes as
    // cancelled, and it shows no more until the next page has loaded.
    void leave();
    const PageDialogGate& dialogGate() const { return m_gate; }

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(
        const QUrl& securityOrigin, const QString& msg, const QString& defaultValue, QString* result) override;

private:
    // Shows the dialog when the gate lets it and waits for its answer; a
    // refused one answers as cancelled at once.
    PageDialogAnswer run(PageDialogRequest request);

    PageDialogGate m_gate;
    PageDialogBoxes* m_boxes = nullptr;
};

} // namespace nivaro
