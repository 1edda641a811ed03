/*
 * Turns the reason of a failed page load into Russian words, once as a status bar line and once as
 * a whole HTML error page. Both public functions trim the reason and look it up through
 * knownWords, which tries HTTP statuses, the two renderer reasons, a table of browser codes and
 * finally the empty or general reason. A reason without words comes back as nothing, and each
 * caller then falls back on a general text of its own that still lets the code be seen. The
 * functions change no shared state, so the same reason gives the same words in both places.
 */
#include "view/LoadFailure.h"

#include "integration/PageIntegration.h"

#include <optional>

namespace nivaro {

namespace {

// A reason in words: what happened, as the end of "Страницу не удалось
// показать: …", and what the user can do about it.
struct Words
{
    // Begins with a small letter and ends with a full stop: the status line puts it after a colon,
    // the error page capitalises it.
    QString happened;
    // Whole sentences, shown on the error page only; the status line leaves them out.
    QString advice;
};

const QString TryAgain = QStringLiteral("Попробуйте открыть страницу ещё раз.");
const QString TryLater = QStringLiteral("Попробуйте открыть страницу позже.");

Words httpWords(int status)
{
    const QString happened = QStringLiteral("сайт ответил ошибкой %1.").arg(status);
    // Takes every number from 500 up, so 503 and an unusual 599 or 600 read alike. Numbers that no
    // test here picks out, such as 400 or 429, get the last answer.
    if (status >= 500)
        return { happened, QStringLiteral("Сайт сейчас не может выдать страницу. ") + TryLater };
    if (status == 404 || status == 410)
        return { happened, QStringLiteral("Такой страницы на сайте нет: возможно, доска переехала или закрыта.") };
    if (status == 401 || status == 403 || status == 407)
        return { happened, QStringLiteral("Сайт не пускает на эту страницу.") };
    return { happened, QStringLiteral("Сайт не принял запрос страницы. ") + TryLater };
}

// Expects a trimmed reason and compares with regard to case. An empty result means "no words for
// this", which callers must handle.
std::optional<Words> knownWords(const QString& reason)
{
    static const QString http = QStringLiteral("HTTP ");
    if (reason.startsWith(http)) {
        // The whole rest has to be a number: "HTTP 404" gives 404, while "HTTP 404 Not Found"
        // leaves `number` false and ends as a reason without words.
        bool number = false;
        const int status = reason.mid(http.size()).toInt(&number);
        if (number)
            return httpWords(status);
        return std::nullopt;
    }
    if (reason == RendererNotAnsweringReason)
        return Words { QStringLiteral("страница перестала отвечать и была закрыта."),
            QStringLiteral("Браузер слишком долго не отвечал, обрабатывая страницу, и программа "
                           "закрыла её. Откройте её ещё раз; если это повторится, страница слишком "
                           "сложна для показа.") };
    if (reason == RendererEndedReason)
        return Words { QStringLiteral("процесс браузера, показывавший страницу, завершился."), TryAgain };

    // Advice that several reasons share.
    static constexpr const char* CheckBoardAddress = "Проверьте адрес доски в настройках программы.";
    static constexpr const char* SiteTooSlow
        = "Сайт перегружен или связь с ним слишком медленна. Попробуйте открыть страницу позже.";
    static constexpr const char* NameNotFound
        = "Имя сайта не удалось найти. Проверьте адрес доски в настройках программы и связь с интернетом.";
    // Prefix serves families of codes that share one explanation: "net::ERR_CERT_DATE_INVALID" is
    // caught by "net::ERR_CERT_". Exact keeps a code from also claiming longer ones that begin
    // with it.
    enum class Match { Exact, Prefix };
    // The first matching row wins. No two rows overlap now, but an Exact row for a single
    // certificate or SSL code would have to stand above the Prefix row of its family, or it would
    // never be reached.
    static const struct
    {
        // The texts are plain char pointers, made into a QString only for the row that matches;
        // fromUtf8 relies on the literals being compiled as UTF-8.
        Match match;
        const char* code;
        const char* happened;
        const char* advice; // null: TryAgain
    } known[] = {
        { Match::Exact, "net::ERR_CONNECTION_REFUSED", "сайт отказал в соединении.",
            "Сайт не работает или не принимает подключений. Проверьте адрес доски в настройках программы или "
            "попробуйте позже." },
        { Match::Exact, "net::ERR_CONNECTION_RESET", "сайт оборвал соединение, не ответив.", nullptr },
        { Match::Exact, "net::ERR_CONNECTION_CLOSED", "сайт закрыл соединение, не ответив.", nullptr },
        { Match::Exact, "net::ERR_EMPTY_RESPONSE", "сайт закрыл соединение, не ответив.", nullptr },
        { Match::Exact, "net::ERR_CONNECTION_FAILED", "соединиться с сайтом не удалось.", nullptr },
        { Match::Exact, "net::ERR_CONNECTION_TIMED_OUT", "сайт не ответил вовремя.", SiteTooSlow },
        { Match::Exact, "net::ERR_TIMED_OUT", "сайт не ответил вовремя.", SiteTooSlow },
        { Match::Exact, "net::ERR_NAME_NOT_RESOLVED", "такой сайт не найден.", NameNotFound },
        { Match::Exact, "net::ERR_NAME_RESOLUTION_FAILED", "такой сайт не найден.", NameNotFound },
        { Match::Exact, "net::ERR_ADDRESS_UNREACHABLE", "сайт недоступен из этой сети.",
            "Проверьте связь с интернетом." },
        { Match::Exact, "net::ERR_INTERNET_DISCONNECTED", "нет связи с сетью.",
            "Проверьте подключение к интернету и откройте страницу ещё раз." },
        { Match::Exact, "net::ERR_NETWORK_CHANGED", "связь с сетью прервалась.", nullptr },
        { Match::Exact, "net::ERR_PROXY_CONNECTION_FAILED", "нет связи с прокси-сервером.",
            "Проверьте настройки прокси-сервера в системе." },
        { Match::Exact, "net::ERR_TOO_MANY_REDIRECTS", "сайт перенаправляет по кругу.",
            "Сайт раз за разом отсылает на другой адрес и не выдаёт страницу. Попробуйте открыть её позже." },
        { Match::Exact, "net::ERR_INVALID_RESPONSE", "сайт ответил не по протоколу HTTP.", CheckBoardAddress },
        { Match::Exact, "net::ERR_INVALID_HTTP_RESPONSE", "сайт ответил не по протоколу HTTP.", CheckBoardAddress },
        { Match::Exact, "net::ERR_UNSAFE_PORT", "браузер не открывает сайты на этом порту.", CheckBoardAddress },
        { Match::Exact, "net::ERR_ABORTED", "загрузка прервана.", nullptr },
        { Match::Exact, "net::ERR_INVALID_URL", "адрес страницы неверен.", CheckBoardAddress },
        { Match::Exact, "net::ERR_UNKNOWN_URL_SCHEME", "адрес такого вида браузер не открывает.", CheckBoardAddress },
        { Match::Exact, "net::ERR_DISALLOWED_URL_SCHEME", "адрес такого вида браузер не открывает.",
            CheckBoardAddress },
        { Match::Exact, "net::ERR_FILE_NOT_FOUND", "файл не найден.", nullptr },
        { Match::Prefix, "net::ERR_CERT_", "сертификат защищённого соединения сайта недействителен.",
            "Сертификат просрочен, выдан другому сайту или не подтверждён. Страница не показана: по такому "
            "соединению её мог подменить кто угодно." },
        { Match::Prefix, "net::ERR_SSL_", "защищённое соединение с сайтом не установилось.",
            "Попробуйте открыть страницу позже." },
    };
    for (const auto& k : known) {
        const QLatin1StringView code(k.code);
        if (k.match == Match::Exact ? reason == code : reason.startsWith(code))
            return Words { QString::fromUtf8(k.happened), k.advice ? QString::fromUtf8(k.advice) : TryAgain };
    }
    // Without the empty case the status line would end in a pair of empty brackets.
    if (reason.isEmpty() || reason == u"Error during load.")
        return Words { QStringLiteral("ошибка при загрузке."), TryAgain };
    return std::nullopt;
}

const QString StatusLead = QStringLiteral("Страницу не удалось показать: ");

// Works on its own copy, so the caller's text stays as it was. The check is needed because an
// empty text has no first character to index.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

QString loadFailureStatus(const QString& reason)
{
    const QString trimmed = reason.trimmed();
    if (const auto words = knownWords(trimmed))
        return StatusLead + words->happened;
    // The code is quoted here because the status line has no small print: "net::ERR_FAILED" ends
    // the line as "ошибка при загрузке (net::ERR_FAILED).".
    return StatusLead + QStringLiteral("ошибка при загрузке (%1).").arg(trimmed);
}

QString errorPageMarkup(const QUrl& failedUrl, const QString& reason)
{
    const QString trimmed = reason.trimmed();
    const auto known = knownWords(trimmed);
    const Words words = known ? *known : Words { QStringLiteral("при загрузке страницы произошла ошибка."), TryAgain };
    // toDisplayString leaves out a password held in the address. Escaping keeps characters such as
    // "<" and "&" from being read as markup, in the title as well as in the text.
    const QString address = failedUrl.toDisplayString().toHtmlEscaped();
    // The comma belongs to the code, so with an empty reason the small print goes straight to
    // ErrorPageText.
    const QString code = trimmed.isEmpty() ? QString() : trimmed.toHtmlEscaped() + QStringLiteral(", ");
    // One arg call with all the texts fills the markers in a single pass. In a chain of calls, an
    // address containing "%2F" would have its "%2" taken for the next marker.
    return QStringLiteral("<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family: sans-serif; margin: 2em;\">"
                          "<h2>Страница не может быть отображена</h2>"
                          "<p style=\"word-break: break-all;\">%1</p>"
                          "<p>%2</p><p>%3</p>"
                          "<p style=\"font-size: small; color: #666;\">Для службы поддержки: %4%5</p>"
                          "</body></html>")
        .arg(address, capitalised(words.happened).toHtmlEscaped(), words.advice.toHtmlEscaped(), code,
            ErrorPageText.toString());
}

} // namespace nivaro
