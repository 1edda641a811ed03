#include "app/composer/InputForm.h"

#include "app/ElidedLabel.h"
#include "app/composer/ArchiveDialog.h"
#include "app/composer/HistoryDialog.h"
#include "app/composer/SendDialog.h"
#include "app/composer/SendPreviewDialog.h"
#include "catalogue/BoardSelection.h"
#include "composer/AdSubmission.h"
#include "composer/BoardCodepages.h"
#include "composer/ScrollArrangement.h"
#include "digest/PostedAdCheck.h"
#include "platform/Settings.h"
#include "platform/UserMessages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>
#include <tuple>

namespace nivaro {

namespace {

// The labels' room was laid out for a narrower font than the ones this
// machine may have. A caption that needs more keeps its right edge against
// its field and grows to the left, into the frame's margin, then to the
// right, into the gap before the field; only one that still does not fit
// gets a smaller size, so the labels keep one font wherever they can.
void placeCaption(QLabel* label, const QRect& design, int fieldLeft)
{
    const QString text = label->text();
    const int needed = QFontMetrics(label->font()).horizontalAdvance(text) + 1;
    QRect room = design;
    if (needed > room.width()) {
        // right() is the last pixel inside, hence the + 1. At 96 dpi the design room is 6 to 81
        // and the field starts at 90: a caption needing 85 pixels would start at -3, so it starts
        // at 0, has 82 pixels, and the next step moves the right edge to 84.
        room.setLeft(std::max(0, room.right() + 1 - needed));
        if (room.width() < needed)
            room.setRight(std::max(room.right(), std::min(fieldLeft - 3, room.left() + needed - 1)));
    }
    label->setGeometry(room);
    QFont font = label->font();
    // Half a point at a time, down to about 6 points, where a caption still too long is left cut.
    // A font sized in pixels reports a point size of -1, so the loop leaves it alone.
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(text) > label->width())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

// The frames' palette draws their captions in navy; their controls take the
// default colour of text instead.
void useDefaultTextColour(QWidget* widget)
{
    QPalette palette = widget->palette();
    // QApplication::palette(widget) is the default for this kind of widget, not the palette
    // inherited from the frame, so the navy does not come back with it.
    palette.setColor(QPalette::WindowText, QApplication::palette(widget).color(QPalette::WindowText));
    widget->setPalette(palette);
}

const QString SettingsGroup = QStringLiteral("InputForm");
// Must agree with the ObjWWW default in Persisted: this one fills the field on building and on
// reset, that one when the settings hold no value.
const QString DefaultWWW = QStringLiteral("http://");
// One property with two uses: on a check box it holds the board's address, on the scroll parts the
// NoScroll mark.
const char* const TagProperty = "tag";
const QString NoScroll = QStringLiteral("noscroll");

const QColor ControlBack(0, 192, 192);
const QColor Navy(0, 0, 128);
const QColor RequiredRed(192, 0, 0);
const QColor SaveLoadBack(255, 192, 192);

void setBackground(QWidget* widget, const QColor& colour, QPalette::ColorRole role = QPalette::Window)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
    // A child widget does not fill its own background by default, so the palette colour alone
    // would not show.
    widget->setAutoFillBackground(true);
}

QFont sansSerif(double points)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // The hint lets Qt pick another sans serif face where this one is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

// The persisted fields: the name each is kept under and its default.
struct PersistedField
{
    const char* name;
    const char* defaultValue;
};
constexpr PersistedField Persisted[] = {
    { "ObjName", "" },
    { "ObjCity", "" },
    { "ObjAddress", "" },
    { "ObjPhone", "" },
    { "ObjFax", "" },
    { "ObjEMail", "" },
    { "ObjWWW", "http://" },
    { "ObjDesc", "" },
};

// "1 раз", "3 раза", "5 раз", "21 раз" ...
QString timesText(qsizetype n)
{
    const qsizetype tens = n % 100;
    const qsizetype ones = n % 10;
    // The last digit decides, except for 12 to 14: 22 gives ones 2 and tens 22, so "раза"; 112
    // gives ones 2 but tens 12, so "раз".
    const bool few = ones >= 2 && ones <= 4 && !(tens >= 12 && tens <= 14);
    return QStringLiteral("%1 %2").arg(n).arg(few ? QStringLiteral("раза") : QStringLiteral("раз"));
}

} // namespace

InputForm::InputForm(BoardSelection& boards, UserMessages& messages, QWidget* parent, const QString& archivePath)
    : QWidget(parent)
    , m_boards(boards)
    , m_messages(messages)
    , m_dialogConfirmation(std::make_unique<DialogSendConfirmation>(
          this, [this](const QString& address) { Q_EMIT openBoardRequested(address); }))
    , m_confirmation(m_dialogConfirmation.get())
{
    setObjectName(QStringLiteral("Nivaro.InputForm"));
    buildControls();
    setTabOrderChain();
    resize(twips(9765), twips(6180));

    // The archive is read once, now.
    m_archive.LoadArchive(archivePath);
    if (!m_archive.records().isEmpty())
        fillArchiveList(QString());
    m_history.setFilePath(PostingHistory::pathBeside(m_archive.filePath()));
    m_check = new PostedAdCheck(m_boards.sites(), BoardCodepages::fromUserSettings(), m_history, this);
    const QString where = QStringLiteral("Архив объявлений: %1").arg(m_archive.filePath());
    cmbMsg->setToolTip(where);
    cmdSave->setToolTip(where);
    cmdLoad->setToolTip(where);

    restoreProperties();
}

// The dialog is a child, and the QWidget base deletes children only after the members are gone.
// Left to that, it would outlive the m_submission it refers to. If the window is already closed,
// the QPointer is null and the delete does nothing.
InputForm::~InputForm()
{
    // The window shows the submission: it goes first.
    delete m_sendDialog;
}

SendDialog* InputForm::sendDialog() const
{
    // Null before the first sending and again once the window is closed, since closing deletes it
    // and the QPointer notices.
    return m_sendDialog;
}

void InputForm::setSendConfirmation(SendConfirmation* confirmation)
{
    // The form does not own the object passed in. SubmitAd reads this pointer when it makes a
    // submission, so a change applies from the next submit on.
    m_confirmation = confirmation ? confirmation : m_dialogConfirmation.get();
}

void InputForm::setHistoryClock(PostingHistory::Clock clock)
{
    // The history is replaced by one with the same file path, so the constructor must have set the
    // path first.
    m_history = PostingHistory(m_history.filePath(), std::move(clock));
}

ArchiveDialog* InputForm::showArchive()
{
    if (!m_archiveDialog) {
        m_archiveDialog = new ArchiveDialog(m_archive, this);
        m_archiveDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_archiveDialog, &ArchiveDialog::loadRequested, this, [this](const QString& key) {
            LoadAdByKey(key);
            m_archiveDialog->accept();
        });
        connect(m_archiveDialog, &ArchiveDialog::deleteRequested, this, [this](const QString& key) {
            if (DeleteAd(key))
                m_archiveDialog->refresh();
        });
    }
    m_archiveDialog->show();
    m_archiveDialog->raise();
    m_archiveDialog->activateWindow();
    return m_archiveDialog;
}

HistoryDialog* InputForm::showHistory()
{
    if (!m_historyDialog) {
        m_historyDialog = new HistoryDialog(m_history, m_check, this);
        m_historyDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_historyDialog, &HistoryDialog::openBoard, this, &InputForm::openBoardRequested);
    } else {
        m_historyDialog->refresh();
    }
    m_historyDialog->show();
    m_historyDialog->raise();
    m_historyDialog->activateWindow();
    return m_historyDialog;
}

bool InputForm::DeleteAd(const QString& key)
{
    const cObjav* record = m_archive.find(key);
    if (!record)
        return false;
    const QString question
        = QStringLiteral("Удалить из архива объявление от %1 (%2)?\n\n%3\n\n"
                         "Удалённое объявление вернуть нельзя.")
              .arg(record->Data(), record->SenderName(), PostingHistory::firstWords(record->Message(), 120));
    if (!m_messages.question(question))
        return false;
    const AdArchive::DeleteResult result = m_archive.DeleteAd(key);
    if (!result.deleted) {
        m_messages.warning(result.message);
        return false;
    }
    // The fields keep what they show, but a save now makes a new ad.
    if (m_currentKey.compare(key, Qt::CaseInsensitive) == 0)
        m_currentKey.clear();
    fillArchiveList(QString());
    Q_EMIT statusMessage(QStringLiteral("Объявление от %1 удалено из архива.").arg(key), QString());
    return true;
}

void InputForm::fillArchiveList(const QString& chosenKey)
{
    cmbMsg->clear();
    cmbMsg->addItems(m_archive.listEntries());
    int chosen = 0;
    for (int i = 0; i < cmbMsg->count() && !chosenKey.isEmpty(); ++i) {
        if (AdArchive::keyOfEntry(cmbMsg->itemText(i)).compare(chosenKey, Qt::CaseInsensitive) == 0)
            chosen = i;
    }
    cmbMsg->setCurrentIndex(cmbMsg->count() > 0 ? chosen : -1);
    FitListToEntries();
}

void InputForm::LoadAdByKey(const QString& key)
{
    for (int i = 0; i < cmbMsg->count(); ++i) {
        if (AdArchive::keyOfEntry(cmbMsg->itemText(i)).compare(key, Qt::CaseInsensitive) == 0) {
            cmbMsg->setCurrentIndex(i);
            LoadAd();
            return;
        }
    }
}

int InputForm::twips(int value) const
{
    // A twip is 1/1440 inch. At 96 dpi that is 15 twips a pixel, so a field height of 330 becomes
    // 22 pixels.
    return qRound(value * logicalDpiX() / 1440.0);
}

void InputForm::buildControls()
{
    setBackground(this, ControlBack);
    const QFont plainFont = QApplication::font();
    const QFont buttonFont = sansSerif(9.75);

    auto place = [this](QWidget* w, int left, int top, int width, int height) {
        w->setGeometry(twips(left), twips(top), twips(width), twips(height));
    };
    auto makeFrame = [&](const QString& objectName, const QString& caption) {
        auto* frame = new QGroupBox(caption, this);
        frame->setObjectName(objectName);
        frame->setFont(sansSerif(12));
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, Navy);
        frame->setPalette(palette);
        return frame;
    };
    auto makeLine = [&](QWidget* parent, int x1, int y1, int x2, int y2) {
        auto* line = new QFrame(parent);
        line->setFrameShape(QFrame::NoFrame);
        setBackground(line, Navy);
        const int thick = 2;
        if (y1 == y2)
            line->setGeometry(twips(x1), twips(y1), twips(x2 - x1), thick);
        else
            line->setGeometry(twips(x1), twips(y1), thick, twips(y2 - y1));
    };
    auto makeButton
        = [&](QWidget* parent, const QString& caption, int left, int top, int width, int height, const QColor* back) {
              auto* button = new QPushButton(caption, parent);
              button->setFont(buttonFont);
              if (back) {
                  QPalette palette = button->palette();
                  palette.setColor(QPalette::Button, *back);
                  button->setPalette(palette);
              }
              place(button, left, top, width, height);
              return button;
          };

    // Frames.
    frInput = makeFrame(QStringLiteral("frInput"), QStringLiteral("Форма ввода"));
    place(frInput, 180, 180, 5640, 5820);
    Frame1 = makeFrame(QStringLiteral("Frame1"), QStringLiteral("Разместить на"));
    place(Frame1, 5940, 180, 3660, 5820);

    // Fields with their labels; required ones in red.
    struct FieldRow
    {
        QLineEdit** edit;
        const char* objectName;
        int top;
        AdField field;
        bool required;
    };
    const FieldRow rows[] = {
        { &txtName, "txtName", 360, AdField::Name, true },
        { &txtCity, "txtCity", 765, AdField::City, true },
        { &txtAddress, "txtAddress", 1170, AdField::Address, false },
        { &txtPhone, "txtPhone", 1575, AdField::Phone, true },
        { &txtFax, "txtFax", 1980, AdField::Fax, false },
        { &txtEmail, "txtEmail", 2385, AdField::EMail, true },
        { &txtWWW, "txtWWW", 2790, AdField::WWW, false },
        { nullptr, "txtMessage", 3195, AdField::Desc, true },
    };
    static_assert(std::size(rows) == std::tuple_size_v<decltype(labels)>);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const FieldRow& row = rows[i];
        auto* label = new QLabel(fieldLabel(row.field) + u':', frInput);
        label->setFont(plainFont);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        if (row.required) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, RequiredRed);
            label->setPalette(palette);
        } else {
            useDefaultTextColour(label);
        }
        placeCaption(label, QRect(twips(90), twips(row.top + 45), twips(1140), twips(285)), twips(1350));
        labels[i] = label;
        if (row.edit) {
            auto* edit = new QLineEdit(frInput);
            edit->setObjectName(QString::fromLatin1(row.objectName));
            edit->setFont(plainFont);
            place(edit, 1350, row.top, 4155, 330);
            *row.edit = edit;
        }
    }
    txtMessage = new QPlainTextEdit(frInput);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setFont(plainFont);
    txtMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMessage->setTabChangesFocus(true);
    place(txtMessage, 1350, 3195, 4155, 1410);
    txtWWW->setText(DefaultWWW);

    // Commands and the archive list.
    cmdSave = makeButton(frInput, QStringLiteral("Сохранить"), 90, 4815, 1230, 420, &SaveLoadBack);
    cmdSubmit = makeButton(frInput, QStringLiteral("Отправить"), 1665, 4770, 1680, 420, &ControlBack);
    cmdReset = makeButton(frInput, QStringLiteral("Очистить"), 3600, 4770, 1680, 420, nullptr);
    cmdLoad = makeButton(frInput, QStringLiteral("Загрузить"), 90, 5310, 1230, 420, &SaveLoadBack);
    cmbMsg = new QComboBox(frInput);
    cmbMsg->setEditable(false);
    cmbMsg->setFont(plainFont);
    cmbMsg->move(twips(1440), twips(5355));
    cmbMsg->resize(twips(4110), cmbMsg->sizeHint().height());
    makeLine(frInput, 90, 4680, 5535, 4680);
    makeLine(frInput, 1440, 4680, 1440, 5265);
    makeLine(frInput, 1440, 5265, 5535, 5265);

    // The board checklist.
    constexpr int tops[] = { 360, 695, 1030, 1365, 1700, 2035, 2370, 2705, 3040, 3375, 3710, 4050 };
    static_assert(std::size(tops) == BoardSlotCount);
    for (int i = 0; i < BoardSlotCount; ++i) {
        // A long board caption is cut to the box, whole in its tooltip.
        auto* box = new ElidedCheckBox(Frame1);
        box->setObjectName(QStringLiteral("chkURL%1").arg(i));
        box->setFont(plainFont);
        useDefaultTextColour(box);
        place(box, 135, tops[i], 3435, 330);
        chkURL[i] = box;
    }
    makeLine(Frame1, 90, 4680, 3555, 4680);
    cmdSelect = makeButton(Frame1, QStringLiteral("Отметить все"), 90, 4815, 1680, 420, nullptr);
    cmdUnselect = makeButton(Frame1, QStringLiteral("Очистить"), 1890, 4815, 1680, 420, nullptr);
    // The archive to manage and the sendings so far, under the checklist.
    cmdArchive = makeButton(Frame1, QStringLiteral("Архив…"), 90, 5310, 1680, 420, &SaveLoadBack);
    cmdArchive->setObjectName(QStringLiteral("cmdArchive"));
    cmdArchive->setToolTip(QStringLiteral("Архив объявлений: поиск, загрузка и удаление"));
    cmdArchive->setAccessibleName(cmdArchive->toolTip());
    cmdHistory = makeButton(Frame1, QStringLiteral("История…"), 1890, 5310, 1680, 420, nullptr);
    cmdHistory->setObjectName(QStringLiteral("cmdHistory"));
    cmdHistory->setToolTip(QStringLiteral("История отправки: куда и когда уходили объявления, есть ли они на досках"));
    cmdHistory->setAccessibleName(cmdHistory->toolTip());

    // The scroll parts, which never scroll themselves.
    hbarWindow = new QScrollBar(Qt::Horizontal, this);
    hbarWindow->setProperty(TagProperty, NoScroll);
    hbarWindow->resize(twips(4000), twips(255));
    vbarWindow = new QScrollBar(Qt::Vertical, this);
    vbarWindow->setProperty(TagProperty, NoScroll);
    vbarWindow->resize(twips(255), twips(4000));
    picCorner = new QWidget(this);
    picCorner->setProperty(TagProperty, NoScroll);
    setBackground(picCorner, ControlBack);
    for (QScrollBar* bar : { hbarWindow, vbarWindow }) {
        bar->setMinimum(0);
        bar->setMaximum(0);
        bar->setSingleStep(twips(300));
        bar->setTracking(true); // a drag moves the frames as it goes
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &InputForm::ScrollContents);
    }
    picCorner->hide();
    // Tab walks through controls that the bars may have scrolled away.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ScrollToFocus(now); });

    connect(cmdSubmit, &QPushButton::clicked, this, &InputForm::SubmitAd);
    connect(cmdSave, &QPushButton::clicked, this, &InputForm::SaveAd);
    connect(cmdLoad, &QPushButton::clicked, this, &InputForm::LoadAd);
    connect(cmdReset, &QPushButton::clicked, this, &InputForm::ResetFields);
    connect(cmdSelect, &QPushButton::clicked, this, &InputForm::SelectAll);
    connect(cmdUnselect, &QPushButton::clicked, this, &InputForm::UnselectAll);
    connect(cmdArchive, &QPushButton::clicked, this, &InputForm::showArchive);
    connect(cmdHistory, &QPushButton::clicked, this, &InputForm::showHistory);
}

void InputForm::setTabOrderChain()
{
    QList<QWidget*> order { txtName, txtCity, txtAddress, txtPhone, txtFax, txtEmail, txtWWW, txtMessage, cmdSave,
        cmdSubmit, cmdReset };
    for (QCheckBox* box : chkURL)
        order.append(box);
    order << cmdSelect << cmdUnselect << cmdLoad << cmbMsg << cmdArchive << cmdHistory;
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// ---- fields ----

QString InputForm::ObjName() const
{
    return AdFields::readField(txtName->text());
}
QString InputForm::ObjCity() const
{
    return AdFields::readField(txtCity->text());
}
QString InputForm::ObjAddress() const
{
    return AdFields::readField(txtAddress->text());
}
QString InputForm::ObjPhone() const
{
    return AdFields::readField(txtPhone->text());
}
QString InputForm::ObjFax() const
{
    return AdFields::readField(txtFax->text());
}
QString InputForm::ObjEMail() const
{
    return AdFields::readField(txtEmail->text());
}
QString InputForm::ObjWWW() const
{
    return AdFields::readField(txtWWW->text());
}
QString InputForm::ObjDesc() const
{
    return AdFields::readDescription(txtMessage->toPlainText());
}

void InputForm::setObjName(const QString& value)
{
    txtName->setText(value);
}
void InputForm::setObjCity(const QString& value)
{
    txtCity->setText(value);
}
void InputForm::setObjAddress(const QString& value)
{
    txtAddress->setText(value);
}
void InputForm::setObjPhone(const QString& value)
{
    txtPhone->setText(value);
}
void InputForm::setObjFax(const QString& value)
{
    txtFax->setText(value);
}
void InputForm::setObjEMail(const QString& value)
{
    txtEmail->setText(value);
}
void InputForm::setObjWWW(const QString& value)
{
    txtWWW->setText(value);
}
void InputForm::setObjDesc(const QString& value)
{
    txtMessage->setPlainText(value);
}

AdFields InputForm::fields() const
{
    // The values are given by position, so their order must match that of AdFields.
    return { ObjName(), ObjCity(), ObjAddress(), ObjPhone(), ObjFax(), ObjEMail(), ObjWWW(), ObjDesc() };
}

void InputForm::restoreProperties()
{
    auto settings = programSettings();
    settings->beginGroup(SettingsGroup);
    auto value = [&](const PersistedField& f) {
        return settings->value(QString::fromLatin1(f.name), QString::fromLatin1(f.defaultValue)).toString();
    };
    setObjName(value(Persisted[0]));
    setObjCity(value(Persisted[1]));
    setObjAddress(value(Persisted[2]));
    setObjPhone(value(Persisted[3]));
    setObjFax(value(Persisted[4]));
    setObjEMail(value(Persisted[5]));
    setObjWWW(value(Persisted[6]));
    setObjDesc(value(Persisted[7]));
    settings->endGroup();
}

void InputForm::storeProperties() const
{
    auto settings = programSettings();
    settings->beginGroup(SettingsGroup);
    const QString texts[] = { txtName->text(), txtCity->text(), txtAddress->text(), txtPhone->text(), txtFax->text(),
        txtEmail->text(), txtWWW->text(), txtMessage->toPlainText() };
    for (int i = 0; i < 8; ++i)
        settings->setValue(QString::fromLatin1(Persisted[i].name), texts[i]);
    settings->endGroup();
    settings->sync();
}

// ---- commands ----

void InputForm::ResetFields()
{
    // Otherwise the next save or submit would still carry the key of the ad loaded or saved
    // before, though the fields now start a new one.
    m_currentKey.clear();
    setObjAddress(QString());
    setObjCity(QString());
    setObjDesc(QString());
    setObjEMail(QString());
    setObjFax(QString());
    setObjName(QString());
    setObjPhone(QString());
    setObjWWW(DefaultWWW);
}

void InputForm::SelectAll()
{
    // Hidden boxes are ticked as well; checklist() passes on visibility beside the tick, so the
    // two can be told apart.
    for (QCheckBox* box : chkURL)
        box->setChecked(true);
}

void InputForm::UnselectAll()
{
    for (QCheckBox* box : chkURL)
        box->setChecked(false);
}

void InputForm::BuildChecklist()
{
    for (int i = 0; i < BoardSelection::slotCount(); ++i) {
        const BoardSlot& slot = m_boards.slot(i);
        QCheckBox* box = chkURL[i];
        box->setVisible(slot.visible);
        box->setChecked(slot.selected);
        box->setText(slot.caption);
        box->setAccessibleName(slot.caption);
        box->setProperty(TagProperty, slot.viewAddress);
    }
}

QList<QPair<QString, QString>> InputForm::RequestTexts() const
{
    QList<QPair<QString, QString>> texts;
    for (const RequestEntry& entry : m_requests)
        texts.append({ entry.key, entry.request.text() });
    return texts;
}

Checklist InputForm::checklist() const
{
    Checklist boxes;
    for (int i = 0; i < BoardSlotCount; ++i) {
        // isVisibleTo: the box counts as shown even while the composer
        // itself is hidden.
        boxes[i] = { chkURL[i]->text(), chkURL[i]->property(TagProperty).toString(), chkURL[i]->isVisibleTo(Frame1),
            chkURL[i]->isChecked() };
    }
    return boxes;
}

void InputForm::SubmitAd()
{
    if (m_submission && m_submission->isSending()) {
        m_messages.information(QStringLiteral("Предыдущее объявление ещё отправляется. Дождитесь "
                                              "окончания отправки или отмените её."));
        if (m_sendDialog)
            m_sendDialog->raise();
        return;
    }
    auto submission = std::make_unique<AdSubmission>(
        AdSubmission::Services { m_messages, *m_confirmation, m_history, BoardCodepages::fromUserSettings() });
    connect(submission.get(), &AdSubmission::statusMessage, this,
        [this](const QString& text) { Q_EMIT statusMessage(text, QString()); });
    const auto prepared = submission->prepare(fields(), checklist(), m_boards.sites(), m_currentKey);
    if (prepared == AdSubmission::Prepared::FailedCheck)
        return;
    m_requests = submission->requests();
    using P = AdSubmission::Prepared;
    // Boards ticked that take no ads: the window names them, with a way to
    // open each and post by hand, even when nothing goes out.
    const bool tellPassedOver = prepared == P::NoRequests && !submission->passedOver().isEmpty();
    if (prepared != P::Ready && !tellPassedOver)
        return;

    // The old window shows the old submission: both go.
    delete m_sendDialog;
    m_submission = std::move(submission);
    showSendDialog();
    if (prepared == P::Ready) {
        m_check->watch(*m_submission);
        m_submission->start();
    }
}

void InputForm::showSendDialog()
{
    m_sendDialog = new SendDialog(*m_submission, m_check, this);
    m_sendDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sendDialog, &SendDialog::openBoard, this, &InputForm::openBoardRequested);
    m_sendDialog->show();
}

void InputForm::showSendHistory(const QString& key, const QString& adText)
{
    // The history is read again on each call, so sends made since the last load count. LoadAd
    // passes ObjDesc(), the same one-line form of the text that fields() gives to a submission.
    const QList<PostingRecord> sends = PostingHistory::sendsOf(m_history.read(), key, adText);
    QStringList lines;
    for (const PostingRecord& r : sends)
        lines.append(PostingHistory::describe(r));
    m_sendHistoryText = lines.join(u'\n');
    // last() needs a list with entries, so an ad without sends gets its own sentence. With three
    // sends the text says "3 раза" and describes the last record of the list.
    QString summary;
    if (sends.isEmpty())
        summary = QStringLiteral("Это объявление ещё не отправлялось.");
    else
        summary = QStringLiteral("Объявление отправлялось %1, последний раз: %2")
                      .arg(timesText(sends.size()))
                      .arg(PostingHistory::describe(sends.last()));
    // Passing both values to one arg() fills both places in a single step, so a percent sign with
    // a digit in the path is not taken for a place to fill. This replaces the tooltip set by the
    // constructor.
    cmbMsg->setToolTip(QStringLiteral("Архив объявлений: %1\n%2")
                           .arg(m_archive.filePath(), m_sendHistoryText.isEmpty() ? summary : m_sendHistoryText));
    Q_EMIT statusMessage(summary, m_sendHistoryText);
}

void InputForm::SaveAd()
{
    // 1. The checks, without the phone.
    const AdFields ad = fields();
    const QString failed = CheckAd(ad, AdCheck::Save);
    if (!failed.isEmpty()) {
        m_messages.warning(failed);
        return;
    }
    // 2.-5. Number, key, memory and file.
    const QString section = m_boards.sectionCaption(m_boards.SelectedSection());
    const AdArchive::SaveResult result = m_archive.SaveAd(ad, m_currentKey, section);
    using Status = AdArchive::SaveResult::Status;
    if (result.status == Status::Unstorable || result.status == Status::Busy) {
        m_messages.warning(result.message);
        return;
    }
    m_currentKey = result.key;
    // An ad saved again keeps its one entry, which shows the new values.
    int at = -1;
    for (int i = 0; i < cmbMsg->count() && at < 0; ++i) {
        if (AdArchive::keyOfEntry(cmbMsg->itemText(i)).compare(result.key, Qt::CaseInsensitive) == 0)
            at = i;
    }
    if (at >= 0) {
        cmbMsg->setItemText(at, result.entry);
    } else {
        cmbMsg->addItem(result.entry);
        at = cmbMsg->count() - 1;
    }
    cmbMsg->setCurrentIndex(at);
    FitListToEntries();
    if (m_archiveDialog)
        m_archiveDialog->refresh();
    // Kept for this run only: said in words, never passed off as saved.
    if (result.status == Status::MemoryOnly) {
        m_messages.warning(result.message);
        return;
    }
    Q_EMIT statusMessage(QStringLiteral("Объявление сохранено в архиве под номером %1: %2")
                             .arg(result.number)
                             .arg(QDir::toNativeSeparators(m_archive.filePath())),
        QString());
}

void InputForm::LoadAd()
{
    // 1. Nothing to load from an empty list.
    if (cmbMsg->count() == 0)
        return;
    // 2.-3. The selected entry's key and its record.
    const QString key = AdArchive::keyOfEntry(cmbMsg->currentText());
    // The record belongs to the archive and is just read here. If the key is not found, the fields
    // and m_currentKey keep their values.
    const cObjav* record = m_archive.find(key);
    if (!record)
        return;
    // 4. The fields, in this order.
    setObjAddress(record->Address());
    setObjCity(record->City());
    setObjDesc(record->Message());
    setObjEMail(record->EMail());
    setObjFax(record->Fax());
    setObjName(record->SenderName());
    setObjPhone(record->Phone());
    setObjWWW(record->WWW());
    // 5. The next save rewrites this ad.
    m_currentKey = record->Data();
    // Where and when it went.
    showSendHistory(m_currentKey, ObjDesc());
}

// ---- showing, scrolling ----

void InputForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        BuildChecklist();
    // An archive that could not be read is told once, when the composer
    // first opens, after it is on screen.
    if (!m_archiveProblemTold && !m_archive.loadProblem().isEmpty()) {
        m_archiveProblemTold = true;
        QTimer::singleShot(0, this, [this] { m_messages.warning(m_archive.loadProblem()); });
    }
}

void InputForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising is spontaneous and stores nothing; the fields are written when the program itself
    // hides the form.
    if (!event->spontaneous())
        storeProperties();
}

void InputForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeScrollBars();
}

void InputForm::wheelEvent(QWheelEvent* event)
{
    // The wheel over the form (and over a field that does not scroll
    // itself) moves the frames as the bars do: the wheel's vertical turn the
    // vertical bar, or the horizontal one where only that is shown; a
    // sideways turn the horizontal bar.
    QPoint turn = event->angleDelta();
    if (turn.y() != 0 && !vbarWindow->isVisible() && turn.x() == 0)
        turn = QPoint(turn.y(), 0);
    bool moved = false;
    const auto step = [&moved](QScrollBar* bar, int delta) {
        if (delta == 0 || !bar->isVisible())
            return;
        // 120 is one notch of the wheel: three of the bar's steps.
        const int by = qRound(-delta / 120.0 * 3 * bar->singleStep());
        const int before = bar->value();
        bar->setValue(before + by);
        moved = moved || bar->value() != before;
    };
    step(vbarWindow, turn.y());
    step(hbarWindow, turn.x());
    if (moved)
        event->accept();
    else
        QWidget::wheelEvent(event);
}

QList<QWidget*> InputForm::scrolledFrames() const
{
    QList<QWidget*> frames;
    for (QWidget* frame : { static_cast<QWidget*>(frInput), static_cast<QWidget*>(Frame1) }) {
        if (frame && frame->property(TagProperty).toString() != NoScroll)
            frames.append(frame);
    }
    return frames;
}

void InputForm::ArrangeScrollBars()
{
    if (!hbarWindow || !vbarWindow)
        return;
    QList<QRect> rects;
    for (QWidget* frame : scrolledFrames())
        rects.append(frame->geometry());
    const ScrollArrangement a
        = nivaro::ArrangeScrollBars(rects, m_scrollX, m_scrollY, size(), vbarWindow->width(), hbarWindow->height());
    auto apply = [](QScrollBar* bar, const ScrollBarPlacement& p) {
        if (p.needed) {
            bar->setGeometry(p.geometry);
            bar->setMaximum(p.maximum); // a position above it drops, and the frames follow
            bar->setPageStep(p.pageStep);
            bar->show();
            bar->raise();
        } else {
            bar->setValue(0); // the frames go back along this axis
            bar->hide();
        }
    };
    apply(hbarWindow, a.horizontal);
    apply(vbarWindow, a.vertical);
    if (a.cornerShown) {
        picCorner->setGeometry(a.corner);
        picCorner->show();
        picCorner->raise();
    } else {
        picCorner->hide();
    }
}

void InputForm::FitListToEntries()
{
    // The box keeps its designed width, which a long section caption or the
    // mark of an entry not written cuts; its list opens wide enough for all.
    QAbstractItemView* list = cmbMsg->view();
    const QFontMetrics metrics = list->fontMetrics();
    int text = 0;
    for (int i = 0; i < cmbMsg->count(); ++i)
        text = std::max(text, metrics.horizontalAdvance(cmbMsg->itemText(i)));
    // The entry's own margins, the list's frame and a scroll bar.
    const int widest = text + 4 * metrics.averageCharWidth() + 2 * list->frameWidth()
        + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(std::max(widest, cmbMsg->width()));
}

void InputForm::ScrollToFocus(QWidget* focused)
{
    if (!focused || !isVisible() || !isAncestorOf(focused) || !hbarWindow || !vbarWindow)
        return;
    for (QWidget* w = focused; w && w != this; w = w->parentWidget()) {
        if (w->property(TagProperty).toString() == NoScroll)
            return;
    }
    // The control with a little room around it, so that its edge is seen.
    const int margin = twips(90);
    const QRect target
        = QRect(focused->mapTo(this, QPoint(0, 0)), focused->size()).adjusted(-margin, -margin, margin, margin);
    const bool h = hbarWindow->isVisible();
    const bool v = vbarWindow->isVisible();
    const QRect visible(0, 0, width() - (v ? vbarWindow->width() : 0), height() - (h ? hbarWindow->height() : 0));
    const QPoint to = ScrollToShow(target, visible, QPoint(hbarWindow->value(), vbarWindow->value()),
        QPoint(h ? hbarWindow->maximum() : 0, v ? vbarWindow->maximum() : 0));
    hbarWindow->setValue(to.x());
    vbarWindow->setValue(to.y());
}

void InputForm::ScrollContents()
{
    // The result is a step, not a position: it is added to where each frame stands, so the two
    // keep their distance. The qualifier picks the free function over this member of the same
    // name.
    const QPoint move = nivaro::ScrollContents(hbarWindow->value(), vbarWindow->value(), m_scrollX, m_scrollY);
    for (QWidget* frame : scrolledFrames())
        frame->move(frame->pos() + move);
    // The bars lie over the same area as the frames, so they are put back on top after the move.
    hbarWindow->raise();
    vbarWindow->raise();
}

} // namespace nivaro
