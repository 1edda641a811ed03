/*
 * Runs the end-to-end cases against one lazily built window that talks to locally started sample
 * boards. The first call of shared() starts the boards, builds the window on their sites and waits
 * for its start-up; a global test environment tears both down. The other helpers drive that window
 * through its buttons, a real mouse click or a script in the page. Loads are awaited by generation
 * number: it is read before the action, then waited past.
 */
#include "E2eWindow.h"

#include "app/PageRoad.h"
#include "catalogue/SiteTable.h"
#include "loading/PageLoader.h"
#include "support/FindWidget.h"
#include "support/WebViewSync.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <gtest/gtest.h>

namespace nivaro::e2e {

namespace {

E2eWindow* instance = nullptr;

// Closes the window, then stops the boards, after the last case and while the
// application still runs.
class E2eEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // Still null when no case called shared(), for example when a filter left the end-to-end
        // cases out.
        if (!instance)
            return;
        instance->window.reset();
        instance->boards.reset();
        delete instance;
        instance = nullptr;
    }
};

// Registered during static initialisation, before main() runs the tests. GoogleTest owns the
// environment and deletes it, so this pointer must not be deleted.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new E2eEnvironment);

} // namespace

E2eWindow& shared()
{
    // A failed start is not tried again: later calls get the same instance with a null window, and
    // E2eCase::SetUp stops each case on that.
    if (instance)
        return *instance;
    instance = new E2eWindow;
    QString error;
    instance->boards = sample::SampleBoards::start(SiteTable::defaults(), 0, &error);
    if (!instance->boards) {
        ADD_FAILURE() << "sample boards: " << error.toStdString();
        return *instance;
    }
    instance->window = std::make_unique<f_Show>(instance->boards->sites());
    instance->window->resize(1100, 800);
    instance->window->show();
    // This failure and the next one are recorded but do not return, so the window stays set and
    // later cases still run on it.
    if (!QTest::qWaitForWindowExposed(instance->window.get()))
        ADD_FAILURE() << "the window was not shown";
    if (!QTest::qWaitFor([] { return !instance->window->pageRoad().loader().Starting(); }, 30000))
        ADD_FAILURE() << "the window's start-up did not end";
    return *instance;
}

QVariant evaluate(f_Show& window, const QString& script)
{
    bool answered = false;
    // An invalid QVariant can also be a script's own result (undefined), so the flag, not the
    // value, tells whether an answer came.
    const QVariant result = evaluateJavaScriptSync(widget<QWebEngineView>(window, "Web"), script, 20000, &answered);
    if (!answered)
        ADD_FAILURE() << "no answer from the page to " << script.left(80).toStdString();
    return result;
}

bool waitForRewrittenPage(f_Show& window, quint64 generationBefore, std::chrono::milliseconds timeout)
{
    PageLoader& loader = window.pageRoad().loader();
    // The page shown before is itself loaded and integrated, so the generation must be strictly
    // greater: with 4 before, the wait goes on at 4 and can end at 5.
    return QTest::qWaitFor(
        [&] { return loader.generation() > generationBefore && !loader.Loading() && loader.PageIntegrated(); },
        int(timeout.count()));
}

bool openBoard(f_Show& window, int section, int slot)
{
    widget<QPushButton>(window, "optSection", section).click();
    widget<QRadioButton>(window, "optBoard", slot).click();
    // Must be read before Open is clicked. Read afterwards, it could already count the new load,
    // and the wait would run to its time-out.
    const quint64 before = window.pageRoad().loader().generation();
    widget<QToolButton>(window, "cmdOpen").click();
    return waitForRewrittenPage(window, before);
}

ShownPage readShownPage(f_Show& window)
{
    // One script gathers all the fields, so they describe the same moment. The search for an outer
    // table starts at the parent because closest() also matches the element itself.
    static const QString script = QStringLiteral(R"JS((function () {
        var b = document.body;
        var tops = Array.prototype.filter.call(document.querySelectorAll('table'),
            function (t) { return !t.parentElement.closest('table'); });
        var h2 = document.querySelector('h2');
        return JSON.stringify({
            address: location.href,
            bg: b.getAttribute('bgcolor') || '',
            text: b.getAttribute('text') || '',
            hasBackground: b.hasAttribute('background'),
            background: b.getAttribute('background') || '',
            heading: h2 ? h2.innerText : '',
            tables: tops.map(function (t) { return t.getAttribute('bgcolor') || ''; }),
            last: (function () { var all = b.getElementsByTagName('*');
                                 return all.length ? all[all.length - 1].outerHTML : ''; })(),
            html: b.innerHTML,
            overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth
        });
    })())JS");
    // An empty or unreadable answer becomes an empty object, which leaves the fields below empty,
    // false or 0.
    const QJsonObject o = QJsonDocument::fromJson(evaluate(window, script).toString().toUtf8()).object();
    ShownPage page;
    page.address = o.value(u"address").toString();
    page.bodyBgColor = o.value(u"bg").toString();
    page.bodyText = o.value(u"text").toString();
    // Kept apart from the value, since a missing background and an empty one both read as ''.
    page.hasBackgroundAttribute = o.value(u"hasBackground").toBool();
    page.bodyBackground = o.value(u"background").toString();
    page.firstHeading = o.value(u"heading").toString().trimmed();
    // A table without bgcolor adds an empty string, so positions match the tables' order and the
    // size is their count.
    for (const QJsonValue& v : o.value(u"tables").toArray())
        page.topTableBgColors << v.toString();
    page.topLevelTables = int(page.topTableBgColors.size());
    page.lastElement = o.value(u"last").toString();
    page.html = o.value(u"html").toString();
    page.widthOverflow = o.value(u"overflow").toInt();
    return page;
}

bool clickLink(f_Show& window, const QString& href)
{
    // a.href is the resolved address, so `href` must be absolute; the first match is taken.
    // Scrolling comes before measuring, as the rectangle is relative to the viewport. A link at
    // left 20, top 100, 200 wide and 16 high gives "30,108".
    const QString script = QStringLiteral(R"JS((function () {
        var links = Array.prototype.filter.call(document.querySelectorAll('a'),
            function (a) { return a.href === '%1'; });
        if (!links.length) return '';
        links[0].scrollIntoView();
        var r = links[0].getBoundingClientRect();
        return Math.round(r.left + Math.min(r.width / 2, 10)) + ',' + Math.round(r.top + r.height / 2);
    })())JS")
                               .arg(href);
    const QStringList at = evaluate(window, script).toString().split(u',');
    // No link gives an empty string, which splits into one part, not two.
    if (at.size() != 2)
        return false;
    // The web view's focus proxy is the child widget that takes the input; the view itself serves
    // when there is none.
    QWidget* target = widget<QWebEngineView>(window, "Web").focusProxy()
        ? widget<QWebEngineView>(window, "Web").focusProxy()
        : &widget<QWebEngineView>(window, "Web");
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(at[0].toInt(), at[1].toInt()));
    // Says only that the click was sent; a caller that expects a load has to wait for it.
    return true;
}

void saveScreenshotIfAsked(f_Show& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("NIVARO_E2E_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Let the compositor draw the rewritten page before the picture is taken.
    QTest::qWait(700);
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace nivaro::e2e
