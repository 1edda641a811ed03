#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace nivaro {

// The page setup and print dialogs, behind an interface so that tests
// answer them without a modal box.
class PrintDialogs
{
public:
    virtual ~PrintDialogs() = default;
    // Each shows its dialog on `printer`; true when the user accepted it.
    virtual bool pageSetup(QPrinter& printer, QWidget* parent) = 0;
    virtual bool print(QPrinter& printer, QWidget* parent) = 0;
    // The print preview on `printer`; `paint` renders the page onto the
    // printer it is given (the preview's pages, or the real print). True
    // when the user printed from the preview.
    using Paint = std::function<void(QPrinter*)>;
    virtual bool printPreview(QPrinter& printer, QWidget* parent, const Paint& paint) = 0;
};

// The real dialogs of Qt PrintSupport.
class QtPrintDialogs final : public PrintDialogs
{
public:
    bool pageSetup(QPrinter& printer, QWidget* parent) override;
    bool print(QPrinter& printer, QWidget* parent) override;
    bool printPreview(QPrinter& printer, QWidget* parent, const Paint& paint) override;
};

} // namespace nivaro
