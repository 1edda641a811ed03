#include "app/about/frmAbout.h"

#include "app/MessageBoxMessages.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace nivaro {

namespace {

// The box is laid out in twips; 15 twips make one pixel at 96 dots per inch.
QRect twips(int left, int top, int width, int height)
{
    return { left / 15, top / 15, width / 15, height / 15 };
}

QLabel* label(QWidget* parent, const QRect& where, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(where);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The smallest size a text is set in to fit its place; below it the text
// is no longer readable.
constexpr double SmallestPointSize = 6.5;

// Whether `label`'s text, wrapped as the label wraps it, fits its place.
bool fitsItsPlace(const QLabel& label)
{
    const QRect room = label.contentsRect();
    const int flags = int(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label.fontMetrics().boundingRect(room, flags, label.text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// Whether `button`'s text and the style's margins around it fit the button.
bool fitsItsPlace(const QPushButton& button)
{
    const QSize needed = button.sizeHint();
    return needed.width() <= button.width() && needed.height() <= button.height();
}

// The box keeps its designed size and places; where a text does not fit
// its place in the fonts at hand, it is set smaller, step by step, as far
// as it stays readable.
template <typename Widget> void fitText(Widget& widget)
{
    QFont font = widget.font();
    while (!fitsItsPlace(widget) && font.pointSizeF() - 0.25 >= SmallestPointSize) {
        font.setPointSizeF(font.pointSizeF() - 0.25);
        widget.setFont(font);
    }
}

} // namespace

bool frmAbout::textsFit() const
{
    for (const QLabel* l : { lblTitle, lblVersion, lblDescription, Label1, lblCopy, lblDisclaimer }) {
        if (!fitsItsPlace(*l))
            return false;
    }
    return fitsItsPlace(*cmdOK) && fitsItsPlace(*cmdSysInfo);
}

frmAbout::frmAbout(const ProgramInfo& info, SystemInfoLookup& systemInfo, QWidget* owner)
    : QDialog(owner,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint)
    , m_systemInfo(systemInfo)
{
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(twips(0, 0, 5805, 5220).size());

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(QPixmap(QStringLiteral(":/about/banner.svg")));
    picIcon->move(twips(225, 45, 0, 0).topLeft());
    picIcon->resize(picIcon->sizeHint()); // sized to its picture
    picIcon->setFocusPolicy(Qt::TabFocus);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twips(225, 1530, 480, 480));

    lblTitle = label(this, twips(1005, 1575, 4515, 705));
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("DejaVu Serif"));
    titleFont.setPointSizeF(14.25);
    titleFont.setItalic(true);
    lblTitle->setFont(titleFont);
    QPalette titlePalette = lblTitle->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblTitle->setPalette(titlePalette);

    lblVersion = label(this, twips(1005, 2340, 4515, 225));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblDescription = label(this, twips(1005, 2610, 4515, 1170));
    lblDescription->setObjectName(QStringLiteral("lblDescription"));

    Label1 = label(this, twips(270, 3870, 5235, 240), QStringLiteral("Разработчик: команда Nivaro"));
    Label1->setObjectName(QStringLiteral("Label1"));

    lblCopy = label(this, twips(270, 4275, 3840, 270));
    lblCopy->setObjectName(QStringLiteral("lblCopy"));
    QFont copyFont(QStringLiteral("Liberation Sans"));
    copyFont.setPointSizeF(9.75);
    copyFont.setBold(true);
    lblCopy->setFont(copyFont);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twips(4245, 4290, 1260, 345));
    cmdOK->setDefault(true);
    // Esc closes a QDialog through reject(): the same button's work.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    lblDisclaimer = label(this, twips(255, 4560, 3870, 555),
        QStringLiteral("Программа предоставляется «как есть», без каких-либо "
                       "гарантий. Используйте её на свой страх и риск."));
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));

    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twips(4260, 4740, 1245, 345));
    cmdSysInfo->setAutoDefault(false);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { m_systemInfo.StartSysInfo(); });

    for (QLabel* black : { Label1, lblDisclaimer }) {
        QPalette p = black->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        black->setPalette(p);
    }

    setTabOrder(cmdOK, picIcon);
    setTabOrder(picIcon, cmdSysInfo);

    // Loading the box.
    // 1. The owner's icon (the main window's), else the program's.
    const QIcon icon = owner ? owner->windowIcon() : QApplication::windowIcon();
    Image1->setPixmap(icon.pixmap(Image1->size()));
    // 2. to 5. Caption, version line, title and description.
    setWindowTitle(info.aboutCaption());
    lblVersion->setText(info.versionLine());
    lblTitle->setText(info.title);
    lblDescription->setText(info.description);
    lblCopy->setText(info.legalNotice);
    for (QLabel* l : { lblTitle, lblVersion, lblDescription, Label1, lblCopy, lblDisclaimer })
        fitText(*l);
    fitText(*cmdOK);
    fitText(*cmdSysInfo);
    cmdOK->setFocus();
}

void frmAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The etched rule between the maker's line and the legal notice: a grey
    // line with a white one just below it.
    QPainter painter(this);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawLine(90 / 15, 4200 / 15, 5654 / 15, 4200 / 15);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(105 / 15, 4215 / 15 + 1, 5654 / 15, 4215 / 15 + 1);
}

void frmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the owner.
    if (!event->spontaneous())
        move(centredPosition(*this, parentWidget()));
}

} // namespace nivaro
