#include "app/DigestCommands.h"

#include "app/PageRoad.h"
#include "catalogue/BoardSelection.h"
#include "catalogue/Catalogue.h"
#include "composer/BoardCodepages.h"
#include "digest/AdFilter.h"
#include "digest/SectionDigest.h"
#include "integration/PageVersions.h"
#include "loading/PageLoader.h"
#include "loading/ShownPageIntegration.h"
#include "view/MainLayout.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace nivaro {

DigestCommands::DigestCommands(
    PageRoad& road, const BoardSelection& boards, WindowParts parts, const QString& seenPath, QObject* parent)
    : QObject(parent)
    , m_road(road)
    , m_boards(boards)
    , m_parts(parts)
    , m_seen(seenPath)
    , m_marks(m_seen, boards.sites())
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_digest = new SectionDigest(*m_network, boards.sites(), BoardCodepages::fromUserSettings(), &m_seen, this);
    m_digest->setParseTimeLimit(ShownPageIntegration::parseTimeLimitSetting());

    // Under the section options, in their frame: it acts on the section chosen there.
    const auto px = [&parts](int twips) { return twipsToPixels(twips, parts.window.logicalDpiY()); };
    m_cmdDigest = new QPushButton(QStringLiteral("Все доски раздела"), &parts.sectionFrame);
    m_cmdDigest->setObjectName(QStringLiteral("cmdDigest"));
    m_cmdDigest->setToolTip(QStringLiteral("Все доски выбранного раздела одной страницей, "
                                           "новые объявления отмечены"));
    m_cmdDigest->setFocusPolicy(Qt::TabFocus);
    m_cmdDigest->setGeometry(px(90), px(270 + 420 * SectionCount + 300), px(1995), px(420));
    connect(m_cmdDigest, &QPushButton::clicked, this, &DigestCommands::showSectionDigest);

    // The bar stands in a strip under the page, which the window keeps free
    // for it while it is shown: on the page it would hide the page's last
    // lines (the top holds the page's heading, and the find bar when open).
    m_picAds = new QWidget(&parts.window);
    m_picAds->setObjectName(QStringLiteral("picAds"));
    m_picAds->setAutoFillBackground(true);
    m_picAds->setStyleSheet(QStringLiteral("QWidget#picAds { background-color: rgb(240,240,240);"
                                           " border: 1px solid rgb(0,128,128); }"));
    auto* layout = new QHBoxLayout(m_picAds);
    layout->setContentsMargins(6, 3, 6, 3);
    m_txtFilter = new QLineEdit(m_picAds);
    m_txtFilter->setObjectName(QStringLiteral("txtFilter"));
    m_txtFilter->setPlaceholderText(QStringLiteral("Отбор объявлений по словам"));
    m_txtFilter->setAccessibleName(QStringLiteral("Отбор объявлений по словам"));
    m_txtFilter->setClearButtonEnabled(true);
    m_txtFilter->setMinimumWidth(240);
    m_lblAdCount = new QLabel(m_picAds);
    m_lblAdCount->setObjectName(QStringLiteral("lblAdCount"));
    m_barDigest = new QProgressBar(m_picAds);
    m_barDigest->setObjectName(QStringLiteral("barDigest"));
    m_barDigest->setFormat(QStringLiteral("Досок: %v из %m"));
    m_barDigest->setMinimumWidth(180);
    m_cmdDigestStop = new QPushButton(QStringLiteral("Стоп"), m_picAds);
    m_cmdDigestStop->setObjectName(QStringLiteral("cmdDigestStop"));
    m_cmdDigestStop->setToolTip(QStringLiteral("Остановить загрузку досок раздела"));
    layout->addWidget(m_txtFilter);
    layout->addWidget(m_lblAdCount);
    layout->addWidget(m_barDigest);
    layout->addWidget(m_cmdDigestStop);
    layout->addStretch(1);
    // The digest's progress and Stop only while a digest runs.
    m_barDigest->hide();
    m_cmdDigestStop->hide();
    m_picAds->hide();
    m_picAds->stackUnder(&parts.splash);
    parts.page.installEventFilter(this);

    connect(m_txtFilter, &QLineEdit::textChanged, this, &DigestCommands::applyFilter);
    connect(m_cmdDigestStop, &QPushButton::clicked, this, &DigestCommands::stop);
    connect(&parts.stop, &QAbstractButton::clicked, this, &DigestCommands::stop);
    connect(m_digest, &SectionDigest::progress, this, [this](int done, int total) {
        m_barDigest->setRange(0, qMax(total, 1));
        m_barDigest->setValue(done);
    });
    connect(m_digest, &SectionDigest::finished, this, &DigestCommands::digestFinished);
    // After the window's own refill of the board list.
    connect(&boards, &BoardSelection::changed, this, &DigestCommands::showNewCounts);
    // A page of a new load has no ads until it is rewritten.
    connect(&road.loader(), &PageLoader::loadingChanged, this, [this](bool loading) {
        if (loading && !m_digestLoading)
            showAds({});
    });
    connect(&parts.page, &QWebEngineView::loadFinished, this, &DigestCommands::pageLoaded);
    // The board's own page is not filtered: the box waits, its words kept,
    // and back on the rewritten page they apply again.
    connect(&road.versions(), &PageVersions::changed, this, [this] {
        const bool original = m_road.versions().showingOriginal();
        m_txtFilter->setEnabled(!original);
        if (original)
            m_lblAdCount->setText(filterOffText());
        else if (!m_txtFilter->text().isEmpty())
            applyFilter(m_txtFilter->text());
        else
            m_lblAdCount->setText(filterCountText(filterAds(m_ads, {})));
    });
    // A board page's ads are marked where it is rewritten, off this thread,
    // and become the filter's once it is back.
    road.setAdMarks({ [this](
                          quint64 generation, const QString& address) { return shownPageMarking(generation, address); },
        [this](quint64 generation, const QString& ruleMarkup) { return shownPageRewritten(generation, ruleMarkup); } });
}

DigestCommands::~DigestCommands() = default;

bool DigestCommands::isRunning() const
{
    return m_digest->isRunning();
}

QWidget* DigestCommands::sectionCommand() const
{
    return m_cmdDigest;
}

void DigestCommands::showSectionDigest()
{
    const BoardSelection& selection = m_boards;
    const SectionEntry& section = sections()[selection.SelectedSection()];
    QList<DigestBoard> boards;
    for (const BoardEntry& entry : section.boards)
        boards.append({ QString::fromUtf16(entry.caption), entry.viewAddress(selection.sites()) });
    // A digest still running ends first (its end hides the bar).
    m_digest->stop();
    // Closed as Open closes it: the page comes into view.
    m_parts.options.setChecked(false);
    showAds({});
    m_barDigest->setRange(0, int(boards.size()));
    m_barDigest->setValue(0);
    m_barDigest->show();
    m_cmdDigestStop->show();
    setBarVisible(true);
    placeBar();
    m_digest->start(QString::fromUtf16(section.frameCaption), boards);
    if (!m_digest->isRunning())
        return; // an empty section has ended already
    m_pageReady = false;
    m_digestDone = false;
    if (!writePageFile(m_digest->page()))
        return;
    m_digestLoading = true;
    m_parts.page.load(m_pageUrl);
}

bool DigestCommands::writePageFile(const QString& markup)
{
    // A file of its own for every digest, so that the browser loads it afresh
    // (and Back finds the one before); they go with the temporary folder.
    const QString path = QDir(m_pageDir.path()).filePath(QStringLiteral("digest-%1.html").arg(++m_pages));
    QFile file(path);
    if (!m_pageDir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(markup.toUtf8()) < 0) {
        Q_EMIT notice(QStringLiteral("Страницу досок раздела не удалось записать во временную папку."));
        m_digest->stop();
        return false;
    }
    m_pageUrl = QUrl::fromLocalFile(path);
    return true;
}

void DigestCommands::stop()
{
    m_digest->stop();
}

void DigestCommands::digestFinished()
{
    m_barDigest->hide();
    m_cmdDigestStop->hide();
    const QList<DigestBoard>& boards = m_digest->boards();
    const QList<BoardOutcome>& outcomes = m_digest->outcomes();
    for (qsizetype i = 0; i < boards.size(); ++i) {
        const QString key = SeenAds::boardKey(boards[i].address, m_boards.sites());
        if (outcomes[i].status == BoardOutcome::Status::Shown)
            m_newCounts.insert(key, outcomes[i].newCount());
        else
            m_newCounts.remove(key);
    }
    showNewCounts();
    m_digestAds = m_digest->ads();
    m_digestDone = true;
    if (m_pageReady)
        writeDigestIntoPage();
    else if (!m_digestLoading)
        setBarVisible(!m_ads.isEmpty()); // the user went on to another page
}

void DigestCommands::pageLoaded()
{
    if (!m_digestLoading)
        return;
    m_digestLoading = false;
    // Another page took its place before it came: the digest is not shown.
    // A load stopped half way (the toolbar's Stop) still has a document to
    // write the digest into.
    if (m_parts.page.url() != m_pageUrl)
        return;
    m_pageReady = true;
    if (m_digestDone)
        writeDigestIntoPage();
}

void DigestCommands::writeDigestIntoPage()
{
    m_pageReady = false;
    const QString page = m_digest->page();
    // The file holds the whole digest too, for a reload of the page.
    QFile file(m_pageUrl.toLocalFile());
    const QByteArray bytes = page.toUtf8();
    const bool kept
        = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // The page's text goes in as a JSON string: nothing in it can end the script.
    QString literal = QString::fromUtf8(QJsonDocument(QJsonArray { page }).toJson(QJsonDocument::Compact));
    literal = literal.mid(1, literal.size() - 2);
    const QString script = QStringLiteral("document.open();document.write(%1);document.close();true").arg(literal);
    m_parts.page.page()->runJavaScript(script, [this, url = m_pageUrl, kept](const QVariant&) {
        if (m_parts.page.url() != url)
            return; // the user went on to another page meanwhile
        showAds(m_digestAds);
        int fresh = 0;
        for (const ShownAd& ad : m_digestAds)
            fresh += ad.isNew ? 1 : 0;
        QString status = QStringLiteral("Все доски раздела «%1»: объявлений %2, новых %3")
                             .arg(m_digest->title())
                             .arg(m_digestAds.size())
                             .arg(fresh);
        // Shown as it is, but "Обновить" would find an empty page.
        if (!kept)
            status += QStringLiteral(
                ". Страницу не удалось сохранить во временную папку: после «Обновить» она будет пустой");
        Q_EMIT notice(status);
        Q_EMIT digestShown();
    });
}

std::function<QString(const QString&)> DigestCommands::shownPageMarking(quint64 generation, const QString& address)
{
    // The marks are part of the page's rewrite and end within its time limit.
    return m_marks.marking(generation, address, m_digest->parseTimeLimit(), m_road.loader().deadline());
}

QString DigestCommands::shownPageRewritten(quint64 generation, const QString& ruleMarkup)
{
    const std::optional<ShownPageMarks::Recorded> recorded = m_marks.written(generation);
    if (!recorded)
        return ruleMarkup;
    // The marks stay right for this run; the next would call these ads new again.
    if (!recorded->saved)
        Q_EMIT notice(QStringLiteral(
            "Просмотренные объявления не удалось записать в %1: в следующий раз они снова будут отмечены как новые.")
                          .arg(QDir::toNativeSeparators(m_seen.filePath())));
    // The board has now been seen as it is.
    if (m_newCounts.remove(recorded->board))
        showNewCounts();
    showAds(recorded->ads);
    return recorded->markup;
}

void DigestCommands::applyFilter(const QString& typed)
{
    const FilterResult result = filterAds(m_ads, typed);
    m_lblAdCount->setText(filterCountText(result));
    m_parts.page.page()->runJavaScript(
        filterScript(result.hidden), [this](const QVariant& shown) { Q_EMIT filtered(shown.toInt()); });
}

void DigestCommands::showAds(const QList<ShownAd>& ads)
{
    m_ads = ads;
    {
        const QSignalBlocker blocker(m_txtFilter);
        m_txtFilter->clear();
    }
    const bool any = !ads.isEmpty();
    m_lblAdCount->setText(filterCountText(filterAds(ads, {})));
    m_txtFilter->setVisible(any);
    m_lblAdCount->setVisible(any);
    setBarVisible(any || m_digest->isRunning());
    placeBar();
}

void DigestCommands::showNewCounts()
{
    const BoardSelection& selection = m_boards;
    for (int i = 0; i < BoardSlotCount; ++i) {
        const BoardSlot& slot = selection.slot(i);
        if (!slot.visible)
            continue;
        const int fresh = m_newCounts.value(SeenAds::boardKey(slot.viewAddress, selection.sites()));
        m_parts.boardOptions[i]->setText(slot.caption + newAdsSuffix(fresh));
    }
}

int DigestCommands::barHeight() const
{
    return m_barHeight;
}

void DigestCommands::setBarVisible(bool visible)
{
    m_picAds->setVisible(visible);
    placeBar();
}

void DigestCommands::placeBar()
{
    // The window lays the page out anew when the strip comes, goes or
    // changes its height (the digest's progress shown or hidden in it).
    const int height = m_picAds->isHidden() ? 0 : m_picAds->sizeHint().height();
    if (height != m_barHeight) {
        m_barHeight = height;
        Q_EMIT barShownChanged();
    }
    if (m_picAds->isHidden())
        return;
    // Right under the page, as wide as it.
    const QRect page = m_parts.page.geometry();
    m_picAds->setGeometry(page.left(), page.bottom() + 1, page.width(), height);
}

bool DigestCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_parts.page && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeBar();
    return QObject::eventFilter(watched, event);
}

} // namespace nivaro
