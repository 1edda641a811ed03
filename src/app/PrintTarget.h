#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QPrinter;
class QWebEngineView;

namespace nivaro {

// Why printing did not happen. `NotSupported` means there is nothing that
// could be printed at all (no document yet); it is passed over silently.
struct PrintError
{
    enum class Code { None, NotSupported, Failed };
    Code code = Code::None;
    QString description;

    bool pending() const { return code != Code::None; }
};

// The answer to "can the page be printed now?". When the question itself
// could not be answered, `error` says why and `enabled` means nothing.
struct PrintStatus
{
    PrintError error;
    bool enabled = false;
};

// The browser's side of printing: its status, the print itself, and its
// events. Tests stand in for it to produce every kind of failure.
class PrintTarget : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual PrintStatus status() const = 0;
    // Starts printing the shown page with `printer`'s settings, which must
    // stay alive until `printFinished`. A printer set to write a PDF file
    // gets the browser's own PDF (text stays text); a real printer gets the
    // pages painted onto it. An error means the print did not start.
    [[nodiscard]] virtual PrintError print(QPrinter& printer) = 0;
    // Starts painting the shown page's pages onto `printer`, whatever it is
    // set to (the print preview paints its own pages so). The pages are the
    // ones of the browser's own PDF for the printer's page layout, so that
    // what is painted is what a print to a file holds, on either paper.
    [[nodiscard]] virtual PrintError paint(QPrinter& printer) = 0;
    // A paint not yet done is no longer wanted (its preview has closed):
    // nothing more is painted onto its printer. True when its end will then
    // not be told either; false when it may still come, late.
    virtual bool abandonPaint() { return false; }

    // A printer whose pages go into a PDF file rather than to a printer.
    static bool writesPdfFile(const QPrinter& printer);

signals:
    // A print of the shown page has ended, whoever started it.
    void printFinished(bool success);
    // The page itself asks to be printed (its script called window.print()).
    void printRequested();
    // Another document starts loading: the page's requests start afresh.
    void documentStarted();
};

// The embedded browser as print target. The page can be printed once a
// document has loaded, and not while another one loads or a print runs.
class WebViewPrintTarget final : public PrintTarget
{
    Q_OBJECT
public:
    explicit WebViewPrintTarget(QWebEngineView* view, QObject* parent = nullptr);

    PrintStatus status() const override;
    [[nodiscard]] PrintError print(QPrinter& printer) override;
    [[nodiscard]] PrintError paint(QPrinter& printer) override;
    bool abandonPaint() override;

private:
    [[nodiscard]] PrintError canStart(const QPrinter& printer) const;
    void finish(bool success);
    // Paints each page of `pdf` over the whole paper of `printer`.
    static bool paintPdf(QPrinter& printer, const QByteArray& pdf);

    QPointer<QWebEngineView> m_view;
    bool m_hasDocument = false;
    bool m_loading = false;
    bool m_printing = false;
    // The printer of the paint under way, and which paint it is: a late
    // answer of an abandoned one paints nothing.
    QPrinter* m_paintPrinter = nullptr;
    quint64 m_paintRun = 0;
};

} // namespace nivaro
