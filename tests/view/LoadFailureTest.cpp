#include "view/LoadFailure.h"

#include "integration/PageIntegration.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace nivaro;

namespace {

// The text of the error page as the user reads it: markup taken out.
QString visibleText(const QString& markup)
{
    QString text = markup;
    text.remove(QRegularExpression(QStringLiteral("<head>.*</head>")));
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    return text.simplified();
}

} // namespace

// The browser's reasons are its own codes; the status bar says in words what
// happened, and quotes only a code it has no words for.
TEST(LoadFailure, StatusLinesInWords)
{
    const struct
    {
        const char* reason;
        const char* status;
    } rows[] = {
        { "HTTP 500", "Страницу не удалось показать: сайт ответил ошибкой 500." },
        { "HTTP 404", "Страницу не удалось показать: сайт ответил ошибкой 404." },
        { "net::ERR_CONNECTION_REFUSED", "Страницу не удалось показать: сайт отказал в соединении." },
        { "net::ERR_CONNECTION_RESET", "Страницу не удалось показать: сайт оборвал соединение, не ответив." },
        { "net::ERR_EMPTY_RESPONSE", "Страницу не удалось показать: сайт закрыл соединение, не ответив." },
        { "net::ERR_NAME_NOT_RESOLVED", "Страницу не удалось показать: такой сайт не найден." },
        { "net::ERR_CONNECTION_TIMED_OUT", "Страницу не удалось показать: сайт не ответил вовремя." },
        { "net::ERR_TOO_MANY_REDIRECTS", "Страницу не удалось показать: сайт перенаправляет по кругу." },
        { "net::ERR_ABORTED", "Страницу не удалось показать: загрузка прервана." },
        { "net::ERR_CERT_DATE_INVALID",
            "Страницу не удалось показать: сертификат защищённого соединения сайта недействителен." },
        { "net::ERR_CERT_AUTHORITY_INVALID",
            "Страницу не удалось показать: сертификат защищённого соединения сайта недействителен." },
        { "net::ERR_SSL_PROTOCOL_ERROR",
            "Страницу не удалось показать: защищённое соединение с сайтом не установилось." },
        { "renderer: not answering", "Страницу не удалось показать: страница перестала отвечать и была закрыта." },
        { "renderer: ended", "Страницу не удалось показать: процесс браузера, показывавший страницу, завершился." },
        { "Error during load.", "Страницу не удалось показать: ошибка при загрузке." },
        { "", "Страницу не удалось показать: ошибка при загрузке." },
        { " net::ERR_CONNECTION_REFUSED\n", "Страницу не удалось показать: сайт отказал в соединении." },
        // A code is matched whole: a longer one is not taken for a shorter.
        { "net::ERR_CONNECTION_REFUSED_X",
            "Страницу не удалось показать: ошибка при загрузке (net::ERR_CONNECTION_REFUSED_X)." },
        { "HTTP x", "Страницу не удалось показать: ошибка при загрузке (HTTP x)." },
        { "net::ERR_BLOCKED_BY_ADMINISTRATOR",
            "Страницу не удалось показать: ошибка при загрузке (net::ERR_BLOCKED_BY_ADMINISTRATOR)." },
    };
    for (const auto& row : rows)
        EXPECT_EQ(loadFailureStatus(QString::fromUtf8(row.reason)), QString::fromUtf8(row.status)) << row.reason;
}

// The error page says in Russian what happened and what to do; the code goes
// in small print, and the page still carries the text by which page
// integration knows it.
TEST(LoadFailure, TheErrorPageExplainsTheReasonAndKeepsItsCodeInSmallPrint)
{
    const struct
    {
        const char* reason;
        const char* happened; // the page's own sentence
        const char* advice; // part of what it advises
    } rows[] = {
        { "net::ERR_CONNECTION_REFUSED", "Сайт отказал в соединении.", "не принимает подключений" },
        { "net::ERR_NAME_NOT_RESOLVED", "Такой сайт не найден.", "Имя сайта не удалось найти" },
        { "net::ERR_TIMED_OUT", "Сайт не ответил вовремя.", "позже" },
        { "net::ERR_CONNECTION_RESET", "Сайт оборвал соединение, не ответив.", "ещё раз" },
        { "net::ERR_CERT_COMMON_NAME_INVALID", "Сертификат защищённого соединения сайта недействителен.",
            "выдан другому сайту" },
        { "net::ERR_TOO_MANY_REDIRECTS", "Сайт перенаправляет по кругу.", "на другой адрес" },
        { "net::ERR_ABORTED", "Загрузка прервана.", "ещё раз" },
        { "renderer: not answering", "Страница перестала отвечать и была закрыта.", "слишком сложна" },
        { "HTTP 500", "Сайт ответил ошибкой 500.", "позже" },
        { "HTTP 404", "Сайт ответил ошибкой 404.", "Такой страницы на сайте нет" },
        { "net::ERR_SOMETHING_NEW", "При загрузке страницы произошла ошибка.", "ещё раз" },
    };
    const QUrl address(QStringLiteral("http://127.0.0.1:8080/cgi-bin/gb?id=1&p=<2>"));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reason);
        const QString reason = QString::fromUtf8(row.reason);
        const QString page = errorPageMarkup(address, reason);
        const QString text = visibleText(page);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Страница не может быть отображена "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.happened))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.advice))) << text.toStdString();
        // The address, escaped.
        EXPECT_TRUE(page.contains(address.toDisplayString().toHtmlEscaped()));
        EXPECT_FALSE(page.contains(QStringLiteral("<2>")));
        // The code is there, in the small print only, with the text page
        // integration looks for.
        const qsizetype small = page.indexOf(QStringLiteral("font-size: small"));
        ASSERT_GE(small, 0);
        EXPECT_EQ(page.indexOf(reason), page.indexOf(reason, small)) << page.toStdString();
        EXPECT_GT(page.indexOf(ErrorPageText, small), small);
        EXPECT_TRUE(page.contains(ErrorPageText));
    }
}
