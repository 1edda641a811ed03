#include "app/WindowPage.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nivaro {

namespace {

const QString RefuseRest = QStringLiteral("Не показывать больше окна этой страницы");

} // namespace

QtPageDialogBoxes::~QtPageDialogBoxes()
{
    close();
}

void QtPageDialogBoxes::open(const PageDialogRequest& request, std::function<void(const PageDialogAnswer&)> done)
{
    close();
    auto* box = new QDialog(m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Сообщение страницы"));
    // The window stays usable: its Stop and Open end the page's dialog.
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Wide enough for its title and the refusal's words.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(RefuseRest) + 80);
    auto* layout = new QVBoxLayout(box);
    auto* text = new QLabel(request.text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")), box);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMaximumWidth(480);
    layout->addWidget(text);
    QLineEdit* value = nullptr;
    if (request.kind == PageDialogRequest::Kind::Prompt) {
        value = new QLineEdit(request.value, box);
        layout->addWidget(value);
    }
    QCheckBox* refuse = nullptr;
    if (request.offerRefusal) {
        refuse = new QCheckBox(RefuseRest, box);
        layout->addWidget(refuse);
    }
    auto* buttons = new QDialogButtonBox(box);
    buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole)->setDefault(true);
    if (request.kind != PageDialogRequest::Kind::Alert)
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    // Answered once, however the box ends (its buttons, Esc, its close
    // button, or closed by the program).
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QDialog::finished, box, [value, refuse, done, answered](int result) {
        if (std::exchange(*answered, true))
            return;
        PageDialogAnswer answer;
        answer.accepted = result == QDialog::Accepted;
        answer.value = value ? value->text() : QString();
        answer.refuseRest = refuse && refuse->isChecked();
        done(answer);
    });
    m_box = box;
    box->show();
    box->raise();
    box->activateWindow();
}

void QtPageDialogBoxes::close()
{
    if (m_box)
        m_box->reject();
}

WindowPage::WindowPage(QObject* parent)
    : QWebEnginePage(parent)
{
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_gate.loadStarted(); });
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_gate.loadFinished(); });
}

void WindowPage::leave()
{
    m_gate.pageLeft();
    if (m_boxes && m_gate.isOpen())
        m_boxes->close();
}

PageDialogAnswer WindowPage::run(PageDialogRequest request)
{
    const PageDialogGate::Decision decision = m_gate.ask();
    if (!m_boxes || decision == PageDialogGate::Decision::Refuse)
        return {};
    request.offerRefusal = decision == PageDialogGate::Decision::ShowWithRefusal;
    PageDialogAnswer answer;
    bool done = false;
    QEventLoop loop;
    m_gate.opened();
    m_boxes->open(request, [&](const PageDialogAnswer& given) {
        answer = given;
        done = true;
        loop.quit();
    });
    // The engine waits for the answer: the window goes on meanwhile.
    if (!done)
        loop.exec();
    m_gate.closed(answer.refuseRest);
    return answer;
}

void WindowPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    (void)run({ PageDialogRequest::Kind::Alert, msg, {}, false });
}

bool WindowPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    return run({ PageDialogRequest::Kind::Confirm, msg, {}, false }).accepted;
}

bool WindowPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue, QString* result)
{
    const PageDialogAnswer answer = run({ PageDialogRequest::Kind::Prompt, msg, defaultValue, false });
    if (answer.accepted && result)
        *result = answer.value;
    return answer.accepted;
}

} // namespace nivaro
