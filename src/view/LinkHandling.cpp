#include "view/LinkHandling.h"

#include <QStringList>

namespace nivaro {

namespace {

const QStringList& browserSchemes()
{
    static const QStringList schemes { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
        QStringLiteral("data"), QStringLiteral("blob"), QStringLiteral("file"), QStringLiteral("qrc") };
    return schemes;
}

// Schemes a desktop commonly has a program for, and that a bulletin board's
// page has a reason to link to. Any other scheme could start whatever
// program claims it, at a page's wish: those are refused.
const QStringList& desktopSchemes()
{
    static const QStringList schemes { QStringLiteral("mailto"), QStringLiteral("tel"), QStringLiteral("callto"),
        QStringLiteral("sms"), QStringLiteral("skype"), QStringLiteral("ftp"), QStringLiteral("news"),
        QStringLiteral("irc"), QStringLiteral("xmpp"), QStringLiteral("geo") };
    return schemes;
}

bool isNumberScheme(const QString& scheme)
{
    return scheme == u"tel" || scheme == u"callto" || scheme == u"sms";
}

// A link's text as the status bar quotes it: decoded, and not too long.
QString quoted(const QUrl& url)
{
    QString text = url.toDisplayString();
    constexpr qsizetype Longest = 80;
    if (text.size() > Longest)
        text = text.left(Longest - 1) + u'…';
    return text;
}

} // namespace

LinkHandling linkHandling(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || browserSchemes().contains(scheme))
        return LinkHandling::Browser;
    if (desktopSchemes().contains(scheme))
        return LinkHandling::Desktop;
    return LinkHandling::Refused;
}

QString linkClipboardText(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != u"mailto" && !isNumberScheme(scheme))
        return QString();
    // "mailto:a@b.ru?subject=…": the address is the path; several are separated by commas.
    return url.path(QUrl::FullyDecoded).trimmed();
}

QString linkNotOpenedNotice(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const QString copied = linkClipboardText(url);
    if (scheme == u"mailto")
        return copied.isEmpty()
            ? QStringLiteral("Письмо не создано: в системе нет почтовой программы.")
            : QStringLiteral("Нет почтовой программы: адрес %1 скопирован в буфер обмена.").arg(copied);
    if (!copied.isEmpty())
        return QStringLiteral("Нет программы для звонков: номер %1 скопирован в буфер обмена.").arg(copied);
    return QStringLiteral("Ссылку «%1» открыть нечем: в системе нет программы для ссылок «%2:».")
        .arg(quoted(url), scheme);
}

QString linkRefusedNotice(const QUrl& url)
{
    return QStringLiteral("Ссылка «%1» ведёт не на веб-страницу; ссылки «%2:» программа не открывает.")
        .arg(quoted(url), url.scheme().toLower());
}

} // namespace nivaro
