#pragma once

#include "digest/BoardAds.h"
#include "digest/SeenAds.h"
#include "digest/ShownPageMarks.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <span>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QAbstractButton;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWebEngineView;
class QWidget;

namespace nivaro {

class BoardSelection;
class PageRoad;
class SectionDigest;

// The window's side of the section digest and of the ads on a shown page:
// the command beside the board list, the bar under the page with the filter
// box, the count of ads shown, the digest's progress and its Stop; the new
// ads' counts on the board list. The digest itself, the splitting into ads
// and the seen prints are core code.
class DigestCommands : public QObject
{
    Q_OBJECT
public:
    // The widgets of the window the digest works with, handed over by the
    // window that owns them.
    struct WindowParts
    {
        QWidget& window; // the bar under the page stands in it
        QWebEngineView& page;
        QWidget& sectionFrame; // the section options' frame: the command goes in it
        QWidget& splash; // the bar under the page stays under the splash box
        QAbstractButton& stop; // the toolbar's Stop ends a digest too
        QAbstractButton& options; // closed when a digest starts, as Open closes it
        std::span<QRadioButton* const> boardOptions; // the new ads' counts go on them
    };

    // `seenPath`: the file of seen prints (beside the archive unless a test
    // says). The ads of the pages on `road` are marked and filtered here.
    DigestCommands(PageRoad& road, const BoardSelection& boards, WindowParts parts, const QString& seenPath,
        QObject* parent = nullptr);
    ~DigestCommands() override;

    // "Все доски раздела": the digest of the selected section.
    void showSectionDigest();
    // Stops a running digest; what has arrived is shown.
    void stop();
    bool isRunning() const;

    // The marking of a board page's rewritten body, asked for when the page
    // of load `generation` at `address` is handed over, and run where the
    // page is rewritten (off this thread): the body with its ads marked, or
    // as the rule wrote it when it has none. Null for a page of no board.
    std::function<QString(const QString& ruleMarkup)> shownPageMarking(quint64 generation, const QString& address);
    // The rewrite of load `generation` is back: its ads become the filter's
    // ads and are seen. Gives the body as written, the page's rewritten look
    // that "original or rewritten" switches back to.
    QString shownPageRewritten(quint64 generation, const QString& ruleMarkup);

    // The filter box's words changed.
    void applyFilter(const QString& typed);

    SectionDigest& digest() { return *m_digest; }
    const SeenAds& seenAds() const { return m_seen; }
    const QList<ShownAd>& shownAds() const { return m_ads; }
    // The address of the last digest page shown.
    QUrl digestPageUrl() const { return m_pageUrl; }

    // "Все доски раздела" on the options panel, for the window's tab order.
    QWidget* sectionCommand() const;
    // The height of the bar under the page while it is shown, else 0: the
    // window gives it a strip of its own, so that it hides none of the page.
    int barHeight() const;

Q_SIGNALS:
    // A line for the window's status bar.
    void notice(const QString& text);
    // The digest's page has been loaded into the browser.
    void digestShown();
    // The filter has been applied to the shown page (`shown` ads left).
    void filtered(int shown);
    // The bar under the page has been shown or hidden, or its height changed.
    void barShownChanged();

private:
    void digestFinished();
    void pageLoaded();
    bool writePageFile(const QString& markup);
    void writeDigestIntoPage();
    void showNewCounts();
    void showAds(const QList<ShownAd>& ads);
    void setBarVisible(bool visible);
    void placeBar();
    bool eventFilter(QObject* watched, QEvent* event) override;

    PageRoad& m_road;
    const BoardSelection& m_boards;
    WindowParts m_parts;
    SeenAds m_seen;
    ShownPageMarks m_marks; // of the board page being rewritten
    std::unique_ptr<QNetworkAccessManager> m_network;
    SectionDigest* m_digest = nullptr;
    QTemporaryDir m_pageDir;
    int m_pages = 0;
    QUrl m_pageUrl;
    // The digest's page is loaded at the start with every board still on its
    // way, so that the browser makes its renderer ready while the boards are
    // fetched; the finished digest is then written into it.
    bool m_digestLoading = false;
    bool m_pageReady = false;
    bool m_digestDone = false;
    QList<ShownAd> m_ads;
    QList<ShownAd> m_digestAds;
    // New ads per board (by board key) after the last digest.
    QHash<QString, int> m_newCounts;

    QPushButton* m_cmdDigest = nullptr; // on the options panel
    QWidget* m_picAds = nullptr; // the bar under the page
    int m_barHeight = 0; // the strip the window keeps for it
    QLineEdit* m_txtFilter = nullptr;
    QLabel* m_lblAdCount = nullptr;
    QProgressBar* m_barDigest = nullptr;
    QPushButton* m_cmdDigestStop = nullptr;
};

} // namespace nivaro
