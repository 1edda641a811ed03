#pragma once

#include "platform/ProgramInfo.h"
#include "platform/SystemInfoLookup.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace nivaro {

// The About box: title, version, description and legal notice from the
// program's own version information, a banner, the main window's icon, and
// a button that starts the system information viewer. The owner shows it
// modally.
class frmAbout final : public QDialog
{
    Q_OBJECT
public:
    frmAbout(const ProgramInfo& info, SystemInfoLookup& systemInfo, QWidget* owner = nullptr);

    QLabel* picIcon = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblCopy = nullptr;
    QPushButton* cmdOK = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdSysInfo = nullptr;

    // Every text fits its place in the fonts it is shown in.
    bool textsFit() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    SystemInfoLookup& m_systemInfo;
};

} // namespace nivaro
