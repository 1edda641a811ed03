#pragma once

#include "catalogue/SiteKind.h"
#include "html/Document.h"

#include <QDeadlineTimer>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>

namespace nivaro {

// Where one ad stands on a kind's rewritten page: each kind's rule keeps the
// listing in its own shape, so what one ad is differs by kind.
struct AdLayout
{
    enum class Unit {
        // The rows of one table, after its heading rows.
        TableRows,
        // Every table not inside another table, with at least `minRows` rows.
        Tables,
        // Every table directly inside the first table (not inside a deeper one).
        InnerTables,
    };
    Unit unit = Unit::Tables;
    int table = 0; // TableRows: which table, counting tables not inside another, from 0
    int skipRows = 0; // TableRows: heading rows before the first ad
    int minRows = 1; // Tables, InnerTables: a table of fewer rows is no ad
};

AdLayout adLayout(SiteKind kind);

// The elements that are the ads of a rewritten page whose body is `body`, in
// page order. Elements without any text are left out.
QList<html::Element*> findAds(SiteKind kind, html::Element& body);

// How many ads a rewritten body's markup shows (findAds over its parse);
// 0 when it cannot be parsed within `timeLimit`.
qsizetype countAds(SiteKind kind, const QString& bodyMarkup, std::chrono::milliseconds timeLimit);

// The fingerprint of an ad: its text with runs of white space made one blank,
// trimmed and case-folded, hashed; 16 hex digits. The same ad gives the same
// print on every load; a changed word gives another.
QString adFingerprint(QStringView text);

// One ad as the user was shown it.
struct ShownAd
{
    QString fingerprint;
    QString text; // the ad's text as shown, white space made single blanks
    bool isNew = false;
};

// A rewritten body with its ads marked: each ad element carries the attribute
// `AdAttribute` = its fingerprint, and an ad not seen before starts with the
// "новое" mark, an empty element of class `NewMarkClass` whose word the
// style sheet put before the body's markup draws (not part of the text, not
// printed).
struct MarkedBody
{
    bool parsed = false; // false: the markup could not be parsed and marked in time; `markup` is as given
    QString markup;
    QList<ShownAd> ads;
};

inline constexpr QStringView AdAttribute = u"data-nivaro-ad";
inline constexpr QStringView NewMarkClass = u"nivaro-new";

struct MarkOptions
{
    // Whether a fingerprint was seen before; null: every ad is new.
    std::function<bool(const QString& fingerprint)> seen;
    // When valid, relative link, image and form addresses are made absolute
    // against it (the digest page has no address of the board's).
    QUrl base;
    // The parse and the marks together end within it.
    std::chrono::milliseconds timeLimit { 5000 };
    // And are given up once this passes (the shown page's own time limit).
    QDeadlineTimer deadline { QDeadlineTimer::Forever };
};

MarkedBody markAds(SiteKind kind, const QString& bodyMarkup, const MarkOptions& options);

} // namespace nivaro
