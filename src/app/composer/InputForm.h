#pragma once

#include "catalogue/Catalogue.h"
#include "composer/AdArchive.h"
#include "composer/AdFields.h"
#include "composer/PostingHistory.h"
#include "composer/SendPreview.h"
#include "composer/SubmitRequest.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace nivaro {

class AdSubmission;
class ArchiveDialog;
class BoardSelection;
class HistoryDialog;
class PostedAdCheck;
class SendDialog;
class UserMessages;

// The ad composer: the fields of one advertisement, the checklist of boards
// to send it to, the archive of written ads, and scroll bars of its own for
// when the window gives it less room than its content needs.
class InputForm : public QWidget
{
    Q_OBJECT
public:
    // Reads the archive at `archivePath` and restores the eight persisted
    // fields from the program's settings.
    InputForm(BoardSelection& boards, UserMessages& messages, QWidget* parent = nullptr,
        const QString& archivePath = AdArchive::defaultFilePath());
    ~InputForm() override;

    // The fields as the ad uses them: blanks trimmed, the ad text on one line.
    QString ObjName() const;
    QString ObjCity() const;
    QString ObjAddress() const;
    QString ObjPhone() const;
    QString ObjFax() const;
    QString ObjEMail() const;
    QString ObjWWW() const;
    QString ObjDesc() const;
    // Writing puts the text into the field unchanged.
    void setObjName(const QString& value);
    void setObjCity(const QString& value);
    void setObjAddress(const QString& value);
    void setObjPhone(const QString& value);
    void setObjFax(const QString& value);
    void setObjEMail(const QString& value);
    void setObjWWW(const QString& value);
    void setObjDesc(const QString& value);
    AdFields fields() const;

    QString CurrentKey() const { return m_currentKey; }
    const AdArchive& Archive() const { return m_archive; }
    const cINI& ArchiveFile() const { return m_archive.ArchiveFile(); }
    // The requests of the last submit that passed its checks.
    const SubmitRequests& Requests() const { return m_requests; }
    // The same as (box index, unescaped address text) pairs.
    QList<QPair<QString, QString>> RequestTexts() const;

    // The commands of the buttons.
    void SubmitAd();
    void SaveAd();
    void LoadAd();
    void ResetFields();
    void SelectAll();
    void UnselectAll();
    // Removes the ad from the archive after asking; true when it is gone.
    bool DeleteAd(const QString& key);
    // Loads the ad with `key` as LoadAd loads the list's chosen entry.
    void LoadAdByKey(const QString& key);
    // The archive to manage, and the history of sendings (made on first use).
    ArchiveDialog* showArchive();
    HistoryDialog* showHistory();
    // Looks for sent ads on their boards (after every send, and from the history).
    PostedAdCheck& presenceCheck() const { return *m_check; }

    // Writes the eight fields, untrimmed, to the program's settings.
    void storeProperties() const;

    // The window of the last sending, while it exists.
    SendDialog* sendDialog() const;

    // Who is asked before the requests go (the list window unless a test
    // answers; null restores the window).
    void setSendConfirmation(SendConfirmation* confirmation);
    // Where every sent request is recorded: beside the archive.
    const PostingHistory& history() const { return m_history; }
    void setHistoryClock(PostingHistory::Clock clock);
    // Where and when the ad loaded last was sent, one send a line.
    QString sendHistoryText() const { return m_sendHistoryText; }

Q_SIGNALS:
    // A line for the window's status bar, with details for its tooltip.
    void statusMessage(const QString& text, const QString& details);
    // The user wants to post on this board by hand: the window opens it.
    void openBoardRequested(const QString& viewAddress);

public:
    // Twips at the screen's logical resolution.
    int twips(int value) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void buildControls();
    void setTabOrderChain();
    void restoreProperties();
    void BuildChecklist();
    void ArrangeScrollBars();
    void ScrollContents();
    // Scrolls the frames so that the focused control `focused` stands in view.
    void ScrollToFocus(QWidget* focused);
    // Lets the archive list open as wide as its widest entry.
    void FitListToEntries();
    Checklist checklist() const;
    void showSendHistory(const QString& key, const QString& adText);
    void showSendDialog();
    void fillArchiveList(const QString& chosenKey);
    QList<QWidget*> scrolledFrames() const;

    BoardSelection& m_boards;
    UserMessages& m_messages;
    AdArchive m_archive;
    SubmitRequests m_requests;
    QString m_currentKey;
    double m_scrollX = 0;
    double m_scrollY = 0;
    // The last submission, kept while its window shows it and until the next.
    std::unique_ptr<AdSubmission> m_submission;
    QPointer<SendDialog> m_sendDialog;
    PostingHistory m_history;
    std::unique_ptr<SendConfirmation> m_dialogConfirmation;
    SendConfirmation* m_confirmation = nullptr;
    QString m_sendHistoryText;
    PostedAdCheck* m_check = nullptr;
    QPointer<ArchiveDialog> m_archiveDialog;
    QPointer<HistoryDialog> m_historyDialog;

public:
    // The controls, named as the form's design names them.
    QGroupBox* frInput = nullptr;
    QGroupBox* Frame1 = nullptr;
    bool m_archiveProblemTold = false;
    QScrollBar* vbarWindow = nullptr;
    QScrollBar* hbarWindow = nullptr;
    QWidget* picCorner = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtCity = nullptr;
    QLineEdit* txtAddress = nullptr;
    QLineEdit* txtPhone = nullptr;
    QLineEdit* txtFax = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtWWW = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
    std::array<QLabel*, 8> labels {};
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdSubmit = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdLoad = nullptr;
    QComboBox* cmbMsg = nullptr;
    std::array<QCheckBox*, BoardSlotCount> chkURL {};
    QPushButton* cmdSelect = nullptr;
    QPushButton* cmdUnselect = nullptr;
    QPushButton* cmdArchive = nullptr;
    QPushButton* cmdHistory = nullptr;
};

} // namespace nivaro
