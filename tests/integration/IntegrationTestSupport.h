#pragma once

// Shared pieces of the page rewriting tests: a stand-in for the window, page
// fixtures and the fixed markup pieces the results are compared against.

#include "catalogue/SiteTable.h"
#include "html/Document.h"
#include "integration/IntegrationHost.h"
#include "integration/PageDecoding.h"
#include "integration/PageIntegration.h"

#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace nivaro::testing {

// The window's state as page rewriting sees it, with a record of the calls.
struct FakeHost final : IntegrationHost
{
    bool integrated = false;
    bool loadFailed = false;
    QString splash;
    QString caption = QStringLiteral("Лес: доска");
    int stops = 0;
    int eventRuns = 0;
    std::function<void()> onPendingEvents; // what the waiting window events do

    bool pageIntegrated() const override { return integrated; }
    void setPageIntegrated(bool value) override { integrated = value; }
    void setLoadFailed(bool value) override { loadFailed = value; }
    void setSplashText(const QString& text) override { splash = text; }
    QString selectedBoardCaption() const override { return caption; }
    void stopLoading() override { ++stops; }
    void processPendingEvents() override
    {
        ++eventRuns;
        if (onPendingEvents)
            onPendingEvents();
    }
};

inline QString addressOf(SiteKind kind, const QString& rest = QString())
{
    return SiteTable::defaults().prefixes(kind).value(0) + rest;
}

inline std::unique_ptr<html::Document> parsePage(const QString& markup, const QString& address)
{
    html::ParseResult parsed = html::Document::parse(markup);
    if (parsed.document)
        parsed.document->setAddress(address);
    return std::move(parsed.document);
}

// A page that holds `body` as its body's markup.
inline QString pageWithBody(const QString& body)
{
    return QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body>") + body
        + QStringLiteral("</body></html>");
}

// The markup the rule wrote as the body's inner markup; absent when it wrote none.
inline std::optional<QString> writtenMarkup(const IntegrationOutcome& outcome)
{
    if (!outcome.body)
        return std::nullopt;
    return outcome.body->markup;
}

inline QString fixturePage(const QString& name)
{
    QFile file(QStringLiteral(NIVARO_FIXTURES "/pages/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return decodePage(file.readAll());
}

inline QString caption(const QString& text)
{
    return QStringLiteral("<center><h2><font family=arial color=white><b>") + text
        + QStringLiteral("</b></font></h2></center>");
}

inline const QString PlainOpen
    = QStringLiteral("<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center>");
inline const QString WhiteOpen
    = QStringLiteral("<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center bgcolor=white>");
inline const QString TealOpen
    = QStringLiteral("<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center bgcolor='#669999'>");
inline const QString Anchor = QStringLiteral("<a name=bot></a>");

inline const QList<BodyAttribute> LinkColours {
    { QStringLiteral("bgcolor"), QStringLiteral("#669999") },
    { QStringLiteral("vlink"), QStringLiteral("#003333") },
    { QStringLiteral("alink"), QStringLiteral("#003333") },
};

inline QList<BodyAttribute> linkColoursAnd(const QList<BodyAttribute>& more)
{
    return LinkColours + more;
}

inline const BodyAttribute BlackText { QStringLiteral("text"), QStringLiteral("#000000") };
inline const BodyAttribute NoBackground { QStringLiteral("background"), QString() };

} // namespace nivaro::testing
