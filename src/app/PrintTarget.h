#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QPrinter;
class QWebEngineView;

namespace nivaro {

// Why printing did not happen. `NotSupported` means there is nothing that
// could be printed at all (no document yet); it is passed over silently.
struct PrintError {
    enum class Code { None, NotSupported, Failed };
    Code code = Code::None;
    QString description;

    bool pending() const { return code != Code::None; }
};

// The answer to "can the page be printed now?". When the question itself
// could not be answered, `error` says why and `enabled` means nothing.
struct PrintStatus {
    PrintError error;
    bool enabled = false;
};

// The browser's side of printing: its status, the print itself, and its two
// events. Tests stand in for it to produce every kind of failure.
class PrintTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual PrintStatus status() const = 0;
    // Starts printing the shown page on `printer`, which must stay alive until
    // `printFinished`. An error means the print did not start.
    [[nodiscard]] virtual PrintError print(QPrinter& printer) = 0;

signals:
    // A print of the shown page has ended, whoever started it.
    void printFinished(bool success);
    // The page itself asks to be printed (its script called window.print()).
    void printRequested();
};

// The embedded browser as print target. The page can be printed once a
// document has loaded, and not while another one loads or a print runs.
class WebViewPrintTarget final : public PrintTarget {
    Q_OBJECT
public:
    explicit WebViewPrintTarget(QWebEngineView* view, QObject* parent = nullptr);

    PrintStatus status() const override;
    [[nodiscard]] PrintError print(QPrinter& printer) override;

private:
    QPointer<QWebEngineView> m_view;
    bool m_hasDocument = false;
    bool m_loading = false;
    bool m_printing = false;
};

} // namespace nivaro
