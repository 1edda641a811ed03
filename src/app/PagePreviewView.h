#pragma once

#include "loading/PagePreview.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <optional>

class QLabel;
class QWebEngineProfile;
class QWidget;

namespace nivaro {

// The preview of a board page that is still downloading, shown in a view of
// its own over the page's place: the page itself stays covered and keeps
// loading untouched, its scripts its own, until its final rewrite replaces
// the preview. The preview's document is the page's style sheets and the
// rewritten body, laid out in the page's mode; none of the page's scripts
// run in it. A link followed in it is handed on, to be opened in the page.
class PagePreviewView : public QObject
{
    Q_OBJECT
public:
    // `cover` is what covers the page's place while it loads (the splash
    // box): the preview is painted under it and then comes up over it.
    PagePreviewView(QWidget& parent, QWidget& cover, QWebEngineProfile* profile);
    ~PagePreviewView() override;

    QWebEngineView& view() { return *m_view; }

    // Writes `page` into the preview (a later preview of the same load
    // replaces an earlier one's body); the view comes up once it has
    // painted it.
    void show(const PreviewPage& page);
    // Hides the preview and forgets its load.
    void end();
    // Whether a preview is up (painted, over the waiting notice).
    bool showing() const;
    // The line over the preview while it is up; empty when it is not.
    QString noticeText() const;
    // The load of the preview written or being written; 0 for none.
    quint64 generation() const { return m_generation; }

    // The document of a preview: the page's doctype, style sheets and base,
    // its body's attributes, and the rewritten body's markup or nothing.
    static QString document(const PreviewPage& page, bool withBody);

Q_SIGNALS:
    // The preview of `generation` has been painted with `ads` ads.
    void painted(quint64 generation, qsizetype ads);
    void linkFollowed(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write();
    // The document loaded with its body counts as a write.
    void markWritten();
    void writeEnded();
    void placeNotice();
    void askPainted();

    QPointer<QWebEngineView> m_view;
    QPointer<QWidget> m_cover;
    QLabel* m_notice = nullptr;
    quint64 m_generation = 0;
    bool m_up = false;
    bool m_documentReady = false;
    bool m_writing = false;
    quint64 m_written = 0; // numbers the writes
    qsizetype m_writtenAds = 0;
    std::optional<PreviewPage> m_pending;
    QTimer m_paintPoll;
    // From the first preview of a load, for the log.
    QElapsedTimer m_clock;
};

} // namespace nivaro
