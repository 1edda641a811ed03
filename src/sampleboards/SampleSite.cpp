#include "sampleboards/SampleSite.h"

#include "catalogue/Catalogue.h"
#include "sampleboards/HtmlText.h"

#include <QRegularExpression>

namespace nivaro::sample {

namespace {

constexpr int MaxReceived = 1000;

// A one-pixel grey GIF: the background picture some boards put on their pages.
const QByteArray BackgroundGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAMzMzAAAACH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==");

struct Target
{
    // Percent-decoded as UTF-8, with a plus sign left as it is.
    QString path;
    QByteArray query; // still encoded
};

// Cuts the fragment off before looking for the question mark, so that a '?' inside a fragment
// doesn't start a query. "/forum/topic.php?t=2#end" gives the path "/forum/topic.php" and the
// query "t=2"; without a '?' the query stays empty. The query is left encoded because its charset
// is the caller's choice and because one kind of site uses the raw query as its board key.
Target splitTarget(QByteArrayView target)
{
    QByteArrayView withoutFragment = target;
    if (const qsizetype hash = target.indexOf('#'); hash >= 0)
        withoutFragment = target.first(hash);
    const qsizetype q = withoutFragment.indexOf('?');
    const QByteArrayView path = q < 0 ? withoutFragment : withoutFragment.first(q);
    Target t;
    t.path = QString::fromUtf8(percentDecode(path, PlusSign::IsPlus));
    if (q >= 0)
        t.query = withoutFragment.sliced(q + 1).toByteArray();
    return t;
}

// The board an address of the site shows, from its path and query. The same
// function names the catalogue's boards and reads the requests, so that the
// two always agree.
std::optional<QString> boardKeyFor(SiteKind kind, const QString& path, const FormFields& query, QByteArrayView rawQuery)
{
    auto nonEmpty = [](const QString& value) -> std::optional<QString> {
        if (value.isEmpty())
            return std::nullopt;
        return value;
    };
    switch (kind) {
    case SiteKind::LinkCatalogue: {
        if (path != u"/" || query.value(u"db").isEmpty())
            return std::nullopt;
        const QString action = query.value(u"action");
        if (!action.isEmpty() && action != u"view")
            return std::nullopt;
        const QString category = query.value(u"category");
        return query.value(u"db") + QLatin1Char('/') + (category.isEmpty() ? QStringLiteral("1") : category);
    }
    case SiteKind::MetalExchange:
        return path == u"/bottom_main.php" ? nonEmpty(query.value(u"tab")) : std::nullopt;
    case SiteKind::WebForum:
        return path == u"/wb.php" ? nonEmpty(query.value(u"board")) : std::nullopt;
    case SiteKind::CompanyBbs:
        return path == u"/bbs/symet.shtml" ? std::optional<QString>(QStringLiteral("symet")) : std::nullopt;
    case SiteKind::GuestbookHost:
    case SiteKind::ListGuestbook:
        return path == u"/cgi-bin/gb" ? nonEmpty(query.value(u"id")) : std::nullopt;
    case SiteKind::ZBookHost: {
        static const QRegularExpression form(QStringLiteral("^/cgi-bin/zbook/([A-Za-z0-9_-]+)/zbook[0-9]+\\.html$"));
        const QRegularExpressionMatch m = form.match(path);
        return m.hasMatch() ? std::optional<QString>(m.captured(1)) : std::nullopt;
    }
    case SiteKind::BuildersGuestbook:
        return path == u"/cgi-bin/guest/book.cgi" ? std::optional<QString>(QStringLiteral("book")) : std::nullopt;
    case SiteKind::NetGuestbook:
        return path == u"/cgi-bin/book.cgi" ? nonEmpty(query.value(u"user")) : std::nullopt;
    case SiteKind::EquipmentBoard:
        return path == u"/cgi-bin/board.pl" ? nonEmpty(QString::fromLatin1(rawQuery)) : std::nullopt;
    case SiteKind::TradeBoard:
        return path == u"/cgi-bin/board.pl" ? nonEmpty(query.value(u"cat")) : std::nullopt;
    case SiteKind::ForumSite:
        return path == u"/forum/topic.php" ? nonEmpty(query.value(u"t")) : std::nullopt;
    }
    return std::nullopt;
}

// Yields a page number of at least 1: "zbook2.html" gives 2 and "zbook0.html" gives 1. A number
// too large for int makes toInt() return 0, which also becomes 1.
int zbookPageOf(const QString& path)
{
    static const QRegularExpression form(QStringLiteral("zbook([0-9]+)\\.html$"));
    const QRegularExpressionMatch m = form.match(path);
    return m.hasMatch() ? qMax(1, m.captured(1).toInt()) : 1;
}

// For ZBookHost this is 10 + 4 = 14 ads, which leaves 4 for the second page. The count has to stay
// above ZBookPageSize for a second page to exist at the start.
int seededCount(SiteKind kind)
{
    // Two pages on ZBookHost books; a long list everywhere else.
    return kind == SiteKind::ZBookHost ? ZBookPageSize + 4 : 12;
}

struct ForumTopic
{
    const char16_t* title;
    int posts;
};

// A topic's position is its key and the number in its address, counted from 1, so inserting or
// reordering rows changes which topic "t=2" shows.
constexpr ForumTopic ForumTopics[] = {
    { u"Где купить б/у токарный станок в хорошем состоянии?", 6 },
    { u"Ремонт компрессоров: кто чем пользуется", 5 },
    { u"Конверсионная продукция: отзывы о поставщиках", 7 },
    { u"Цены на дизельгенераторы в этом сезоне", 4 },
};

} // namespace

struct SampleSite::Decoded
{
    QString path;
    QByteArray rawQuery;
    FormFields query;
    // Without a form-encoded POST body this holds just the query's fields.
    FormFields fields; // body, then query
    bool isPost = false;
};

// Seeds start at five times the kind's number and rise by one per board added, so the same kind
// and catalogue give the same seeds on each run. After this the list of boards keeps its size;
// only their ads change.
SampleSite::SampleSite(SiteKind kind, const SiteTable& sites)
    : m_kind(kind)
    , m_sites(sites)
{
    const QString base = sites.baseAddress(kind);
    int seed = static_cast<int>(kind) * 5;
    if (kind == SiteKind::ForumSite) {
        int t = 1;
        for (const ForumTopic& topic : ForumTopics) {
            SampleBoard b;
            b.key = QString::number(t);
            b.section = 4;
            b.caption = QString::fromUtf16(topic.title);
            b.viewPath = QStringLiteral("forum/topic.php?t=%1").arg(t);
            b.ads = seededAds(4, seed++, topic.posts);
            m_boards.append(b);
            ++t;
        }
        return;
    }
    const auto all = sections();
    for (int s = 0; s < SectionCount; ++s) {
        for (const BoardEntry& entry : all[s].boards) {
            if (entry.kind != kind)
                continue;
            // Drops the base address, so the entry's address must begin with it. The slash put in
            // front on the next line gives the path the form that boardKeyFor() compares with.
            const QString viewPath = entry.viewAddress(sites).mid(base.size());
            const Target t = splitTarget(viewPath.toUtf8().prepend('/'));
            const auto key = boardKeyFor(kind, t.path, FormFields::parse(t.query), t.query);
            // Skips entries whose address names no board, and those whose key is already taken: of
            // two entries with one key, the first sets section and caption.
            if (!key || board(*key))
                continue;
            SampleBoard b;
            b.key = *key;
            b.section = s;
            b.caption = QString::fromUtf16(entry.caption);
            b.viewPath = viewPath;
            b.ads = seededAds(s, seed++, seededCount(kind));
            m_boards.append(b);
        }
    }
}

// Names the same encoding that page() uses for the body; the two choices must change together, or
// browsers would decode the text wrongly.
QByteArray SampleSite::charset() const
{
    return m_kind == SiteKind::ForumSite ? charsetName(Charset::Utf8) : charsetName(Charset::Windows1251);
}

// Searches in order and returns a pointer into m_boards, or null for an unknown key. The pointer
// is meant for use while the caller holds the lock, as the ads behind it can change.
SampleBoard* SampleSite::board(const QString& key)
{
    for (SampleBoard& b : m_boards) {
        if (b.key == key)
            return &b;
    }
    return nullptr;
}

const SampleBoard* SampleSite::board(const QString& key) const
{
    return const_cast<SampleSite*>(this)->board(key);
}

SiteResponse SampleSite::page(int status, const QString& html) const
{
    SiteResponse r;
    r.status = status;
    r.contentType = "text/html; charset=" + charset();
    r.body = encodePage(html, m_kind == SiteKind::ForumSite ? Charset::Utf8 : Charset::Windows1251);
    return r;
}

SiteResponse SampleSite::redirect(const QString& viewPath) const
{
    SiteResponse r;
    r.status = 302;
    r.location = (m_sites.baseAddress(m_kind) + viewPath).toUtf8();
    r.contentType = "text/html; charset=" + charset();
    r.body
        = "<html><body><a href=\"" + escapeHtml(QString::fromUtf8(r.location)).toUtf8() + "\">Moved</a></body></html>";
    return r;
}

SiteResponse SampleSite::handle(const SiteRequest& request)
{
    Decoded d;
    const Target t = splitTarget(request.target);
    d.path = t.path;
    d.rawQuery = t.query;
    d.query
        = FormFields::parse(t.query, charset() == "utf-8" ? QByteArrayView("utf-8") : QByteArrayView("windows-1251"));
    d.isPost = request.method == "POST";
    if (d.isPost && request.contentType.toLower().startsWith("application/x-www-form-urlencoded")) {
        const QByteArray declared = charsetOf(request.contentType);
        d.fields = FormFields::parse(
            request.body, declared.isEmpty() ? QByteArrayView(charset()) : QByteArrayView(declared));
    }
    d.fields.append(d.query);

    if (d.path == u"/img/bg.gif") {
        SiteResponse r;
        r.contentType = "image/gif";
        r.body = BackgroundGif;
        return r;
    }

    std::lock_guard lock(m_mutex);
    const PageContext context { m_kind, m_sites, m_boards };

    const bool isSubmission
        = (m_kind == SiteKind::LinkCatalogue && d.path == u"/" && d.fields.value(u"action") == u"add_links")
        || (m_kind == SiteKind::GuestbookHost && d.path == u"/cgi-bin/gb_add")
        || (m_kind == SiteKind::MetalExchange && d.path == u"/message.php")
        || (d.isPost && m_kind != SiteKind::LinkCatalogue && m_kind != SiteKind::GuestbookHost
            && m_kind != SiteKind::MetalExchange);
    if (isSubmission)
        return submit(d, request);

    if (const auto key = boardKeyFor(m_kind, d.path, d.query, d.rawQuery)) {
        if (const SampleBoard* b = board(*key))
            return page(200, boardPage(context, *b, m_kind == SiteKind::ZBookHost ? zbookPageOf(d.path) : 1));
        return page(404, notFoundPage(m_kind));
    }
    if (m_kind == SiteKind::LinkCatalogue && d.path == u"/" && d.query.value(u"action") == u"add") {
        const QString category = d.query.value(u"category");
        const QString key
            = d.query.value(u"db") + QLatin1Char('/') + (category.isEmpty() ? QStringLiteral("1") : category);
        if (const SampleBoard* b = board(key))
            return page(200, linkCatalogueAddPage(context, *b));
        return page(404, notFoundPage(m_kind));
    }
    if (m_kind == SiteKind::ForumSite && (d.path == u"/forum/" || d.path == u"/forum/index.php"))
        return page(200, forumIndexPage(context));
    if (m_kind == SiteKind::EquipmentBoard && d.path == u"/new.htm")
        return page(200, equipmentAddPage(context));
    if (d.path == u"/" || d.path == u"/index.html")
        return page(200, homePage(context));
    return page(404, notFoundPage(m_kind));
}

// Runs under the lock taken in handle(). It maps the site's own field names onto a SampleAd,
// checks it, records the submission whether accepted or not, and only then stores the ad.
SiteResponse SampleSite::submit(const Decoded& d, const SiteRequest& raw)
{
    ReceivedSubmission received;
    received.kind = m_kind;
    received.method = raw.method;
    received.target = raw.target;
    received.body = raw.body;
    received.fields = d.fields;

    const FormFields& f = d.fields;
    SampleAd ad;
    QString key;
    bool formatOk = true;
    enum class Answer { ThankYou, Redirect } answer = Answer::Redirect;
    switch (m_kind) {
    case SiteKind::LinkCatalogue: {
        QString category = f.value(u"Category");
        // The capitalised field is tried first and the lower-case one second; if both are empty
        // the category is "1", as in boardKeyFor().
        if (category.isEmpty())
            category = f.value(u"category");
        key = f.value(u"db") + QLatin1Char('/') + (category.isEmpty() ? QStringLiteral("1") : category);
        ad.name = f.value(u"Name");
        ad.address = f.value(u"Address");
        ad.email = f.value(u"EMail");
        ad.phone = f.value(u"Phone");
        ad.fax = f.value(u"Fax");
        ad.www = f.value(u"Homepage");
        ad.text = f.value(u"Description");
        answer = Answer::ThankYou;
        break;
    }
    case SiteKind::GuestbookHost:
        formatOk = f.value(u"action") == u"add";
        key = f.value(u"id");
        ad.name = f.value(u"name");
        ad.email = f.value(u"email");
        ad.text = f.value(u"message");
        answer = Answer::ThankYou;
        break;
    case SiteKind::MetalExchange:
        formatOk = f.value(u"update_type") == u"insert";
        key = f.value(u"board");
        ad.name = f.value(u"name");
        ad.email = f.value(u"e_mail");
        ad.phone = f.value(u"phones");
        ad.address = f.value(u"address");
        ad.text = f.value(u"message");
        break;
    default: {
        // A board's own form, posted to the board's view address (or, on the
        // equipment site, to the script with the board in a field).
        const auto fromAddress = boardKeyFor(m_kind, d.path, d.query, d.rawQuery);
        // A board named by the address wins over one named in the "board" field.
        key = fromAddress ? *fromAddress : f.value(u"board");
        ad.name = f.value(u"name");
        ad.city = f.value(u"city");
        ad.email = f.value(u"email");
        ad.phone = f.value(u"phone");
        ad.text = f.value(u"text");
        break;
    }
    }
    ad.date = currentDateStamp();
    received.board = key;

    // The checks below stop at the first failure, so one reason is reported. A missing board is
    // among them, which is why b can be used without a null test once refusal is empty.
    SampleBoard* b = key.isEmpty() ? nullptr : board(key);
    QString refusal;
    if (!formatOk)
        refusal = QStringLiteral("Неизвестная команда.");
    else if (!b)
        refusal = QStringLiteral("Такой доски нет.");
    else if (ad.name.trimmed().isEmpty())
        refusal = QStringLiteral("Не заполнено поле «Имя».");
    else if (ad.text.trimmed().isEmpty())
        refusal = QStringLiteral("Не заполнен текст объявления.");

    received.accepted = refusal.isEmpty();
    m_received.append(received);
    // Drops the oldest record, so the 1001st submission pushes out the first.
    if (m_received.size() > MaxReceived)
        m_received.removeFirst();

    const QString back = b ? m_sites.baseAddress(m_kind) + b->viewPath : m_sites.baseAddress(m_kind);
    // A refusal is sent with status 200 too, so the status alone doesn't tell a client that its ad
    // was turned down; the record's accepted flag does.
    if (!refusal.isEmpty())
        return page(200, refusalPage(m_kind, refusal, back));

    // Prepending keeps the newest ad first, so the one removed at the limit is the oldest.
    b->ads.prepend(ad);
    if (b->ads.size() > MaxAds)
        b->ads.removeLast();
    if (answer == Answer::ThankYou)
        return page(200, thankYouPage(m_kind, back));
    return redirect(b->viewPath);
}

// Puts one fresh ad at the top of each board. The seed is the current minute modulo 100000 plus
// the board's position: minute 100002 gives 2 for the first board and 3 for the second. The modulo
// also keeps the value well within int.
void SampleSite::addStartAd(const QDateTime& now)
{
    const std::lock_guard lock(m_mutex);
    const int minute = int((now.toSecsSinceEpoch() / 60) % 100000);
    int n = 0;
    for (SampleBoard& b : m_boards) {
        SampleAd ad = seededAds(b.section, minute + n++, 1).constFirst();
        ad.date = now.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
        b.ads.prepend(ad);
    }
}

// Gives the key only if the site really has that board. The base address is compared without
// regard to case, but the rest must match as boardKeyFor() expects it.
std::optional<QString> SampleSite::boardKeyOf(const QString& viewAddress) const
{
    const QString base = m_sites.baseAddress(m_kind);
    if (!viewAddress.startsWith(base, Qt::CaseInsensitive))
        return std::nullopt;
    const Target t = splitTarget(viewAddress.mid(base.size()).toUtf8().prepend('/'));
    const auto key = boardKeyFor(m_kind, t.path, FormFields::parse(t.query, charset()), t.query);
    std::lock_guard lock(m_mutex);
    if (!key || !board(*key))
        return std::nullopt;
    return key;
}

// Returns a copy, which stays valid after the lock is released and doesn't follow later
// submissions. An unknown key gives an empty list, the same as a board without ads.
QList<SampleAd> SampleSite::listing(const QString& boardKey) const
{
    std::lock_guard lock(m_mutex);
    const SampleBoard* b = board(boardKey);
    return b ? b->ads : QList<SampleAd>();
}

QStringList SampleSite::boardKeys() const
{
    std::lock_guard lock(m_mutex);
    QStringList keys;
    for (const SampleBoard& b : m_boards)
        keys << b.key;
    return keys;
}

// A copy, oldest first, that includes refused submissions.
QList<ReceivedSubmission> SampleSite::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

} // namespace nivaro::sample
