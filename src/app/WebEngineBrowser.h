#pragma once

#include "app/PageBrowser.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWebEngineView;
class QWebEngineLoadingInfo;

namespace nivaro {

class PageLoader;

// The embedded browser as page loading sees it: turns the view's load
// signals into the loader's browser events and answers page requests with
// one asynchronous script call each.
//
// loadStarted is the download begin, loadProgress a progress report out of
// 100, and the end of a load (successful or stopped) progress -1 followed by
// the top-level document's completion. A load that fails shows the program's
// own error page instead of the browser's, which page integration then
// recognises by its text.
class WebEngineBrowser : public QObject, public PageBrowser {
    Q_OBJECT
public:
    explicit WebEngineBrowser(QWebEngineView* view, QObject* parent = nullptr);

    void setLoader(PageLoader* loader) { m_loader = loader; }

    [[nodiscard]] std::optional<BrowserError> navigate(const QString& address) override;
    void stop() override;
    void goBack() override;
    std::optional<bool> busy() const override;
    void requestPage(quint64 generation) override;
    quint64 pageWindow() const override { return m_pageWindow; }

    using BodyAttributeList = QList<QPair<QString, QString>>;
    enum class AttributeWrite {
        Set,     // the listed attributes are set, the others stay
        Replace, // the body ends up with exactly the listed attributes
    };
    // Receives the body as the write found it: inner markup and attributes.
    using ReplacedBody = std::function<void(const QString& markup, const BodyAttributeList& attributes)>;

    // Replaces the shown page's body markup and writes the body's attributes,
    // in one script call; dropped when the load of `generation` is no
    // longer the current one. With `replaced`, the body as it stood before
    // the write is read in the same call and handed there, unless the load
    // has changed by the time the answer arrives.
    void writeBody(quint64 generation, const QString& markup, const BodyAttributeList& bodyAttributes,
                   AttributeWrite how = AttributeWrite::Set, ReplacedBody replaced = {});

    static QString errorPageHtml(const QUrl& failedUrl, const QString& reason);
    // Why a load failed, in the words of the error page: the HTTP status
    // for an error answer of the server, else the browser's error text.
    static QString failureReason(const QWebEngineLoadingInfo& info);
    // An answer the page cannot be shown from: a failed load, the browser's
    // own error page, or an HTTP error status (400 and above).
    static bool isFailure(const QWebEngineLoadingInfo& info);

    // The shown page is the program's error page, since when and why.
    bool showsErrorPage() const { return !m_errorReason.isEmpty(); }
    QString errorPageReason() const { return m_errorReason; }

Q_SIGNALS:
    // The program's error page has been put in place of a failed load.
    void errorPageShown();

private:
    void onLoadStarted();
    void onLoadProgress(int progress);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);

    QPointer<QWebEngineView> m_view;
    PageLoader* m_loader = nullptr;
    bool m_running = false;
    bool m_showingErrorPage = false;
    QString m_errorReason;
    quint64 m_pageWindow = 0;
};

} // namespace nivaro
