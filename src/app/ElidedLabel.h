#pragma once

#include <QCheckBox>
#include <QLabel>

namespace nivaro {

// A one-line label that shows as much of its text as fits, ending in "…"
// when cut, with the whole text in its tooltip. The text is refitted
// whenever the label's width or font changes.
class ElidedLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // `details`, when given, is the tooltip; a cut text also leads it.
    void setFullText(const QString& text, const QString& details = QString());
    QString fullText() const { return m_text; }
    bool isElided() const { return m_elided; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString m_text;
    QString m_details;
    bool m_elided = false;
};

// A check box whose caption is drawn cut to its width, ending in "…", with
// the whole caption in its tooltip; text() stays the whole caption, which is
// what the program reads back.
class ElidedCheckBox final : public QCheckBox
{
    Q_OBJECT
public:
    explicit ElidedCheckBox(QWidget* parent = nullptr);

    // The caption as drawn now.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The tooltip is made when it is asked for: the caption, the width and
    // the font may all have changed since the box was last drawn.
    bool event(QEvent* event) override;
};

} // namespace nivaro
