#pragma once

#include "catalogue/SiteKind.h"
#include "composer/ProgramOptions.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;
class QSpinBox;

namespace nivaro {

class UserMessages;

// "Параметры программы": the twelve site addresses, each with "Проверить",
// which asks the address and says what answered; the archive folder; the
// word processor's command; the code page of each site kind; the time limit
// of a page's processing; the list before sending. "Сохранить" checks every
// value and writes them to the program's settings file; a value that cannot
// be taken is refused with its reason and nothing is written.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    SettingsDialog(const ProgramOptions& options, UserMessages& messages, QWidget* parent = nullptr);

    // The values as the dialog holds them now.
    ProgramOptions options() const;
    // Checks and writes; false (the reason told) when something was refused.
    bool save();
    // Asks the address typed for `kind`; the answer shows beside it.
    void probe(SiteKind kind);

    QLineEdit* addressEdit(SiteKind kind) const { return m_address[int(kind)]; }
    QLabel* probeLabel(SiteKind kind) const { return m_probe[int(kind)]; }
    QLineEdit* folderEdit() const { return m_folder; }
    QSpinBox* timeLimitBox() const { return m_timeLimit; }

Q_SIGNALS:
    // Every answer asked for has come.
    void probed(nivaro::SiteKind kind);

private:
    ProgramOptions m_start;
    UserMessages& m_messages;
    QNetworkAccessManager* m_network;
    std::array<QLineEdit*, SiteKindCount> m_address {};
    std::array<QLabel*, SiteKindCount> m_probe {};
    std::array<QComboBox*, SiteKindCount> m_codePage {};
    QLineEdit* m_user;
    QLineEdit* m_folder;
    QLineEdit* m_wordProcessor;
    QSpinBox* m_timeLimit;
    QCheckBox* m_preview;
};

} // namespace nivaro
