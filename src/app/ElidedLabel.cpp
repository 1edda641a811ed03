/*
 * Shows captions cut to the width at hand while keeping the whole text. The label stores the given
 * text and hands QLabel only the cut form, so QLabel's text() may be shorter than what was set; a
 * resize or a font or style change cuts afresh from the stored text. The check box instead keeps
 * text() whole and puts the cut caption only into the style option it paints with.
 */
#include "app/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace nivaro {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The label's width is its place's, not its text's.
    setMinimumWidth(0);
    // Ignored keeps the size hint, which follows the cut text, from steering the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text, const QString& details)
{
    m_text = text;
    m_details = details;
    fit();
}

void ElidedLabel::fit()
{
    // A notice of several lines is shown as one.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // contentsRect() still includes margin(), which lies on both sides of the text.
    const int room = std::max(contentsRect().width() - 2 * margin(), 0);
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, room);
    m_elided = shown != line;
    setText(shown);
    QString tip = m_details.isEmpty() ? m_text : m_details;
    if (m_elided && !tip.contains(m_text))
        tip = m_text + QLatin1Char('\n') + tip;
    setToolTip(tip);
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

ElidedCheckBox::ElidedCheckBox(QWidget* parent)
    : QCheckBox(parent)
{ }

QString ElidedCheckBox::shownText() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(room.width(), 0));
}

void ElidedCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_CheckBox, option);
}

bool ElidedCheckBox::event(QEvent* event)
{
    // Set before the base class handles the event, since that shows whatever tooltip is set by
    // then; a caption that fits gets none.
    if (event->type() == QEvent::ToolTip)
        setToolTip(isElided() ? text() : QString());
    return QCheckBox::event(event);
}

} // namespace nivaro
