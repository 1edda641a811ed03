#include "view/LinkHandling.h"

#include <gtest/gtest.h>

using namespace nivaro;

// Web pages stay in the browser; a mail address, a telephone number and the
// like go to the desktop; any other scheme is refused rather than handed to
// whatever program claims it. What goes to the clipboard when the desktop
// has no program for it, and what the status bar says.
TEST(LinkHandling, EachSchemeGoesWhereItBelongsAndAFailureSaysWhatToDo)
{
    const struct
    {
        const char* url;
        LinkHandling handling;
        const char* clipboard;
        const char* notice; // linkNotOpenedNotice for the desktop's, linkRefusedNotice for the refused
    } rows[] = {
        { "http://127.0.0.1:8080/cgi-bin/gb?id=1", LinkHandling::Browser, "", "" },
        { "HTTPS://example.ru/", LinkHandling::Browser, "", "" },
        { "about:blank", LinkHandling::Browser, "", "" },
        { "data:text/html,x", LinkHandling::Browser, "", "" },
        { "relative/page.html", LinkHandling::Browser, "", "" },
        { "mailto:sbyt@kedr.example.ru", LinkHandling::Desktop, "sbyt@kedr.example.ru",
            "Нет почтовой программы: адрес sbyt@kedr.example.ru скопирован в буфер обмена." },
        { "MAILTO:sbyt@kedr.example.ru?subject=%D0%9B%D0%B5%D1%81", LinkHandling::Desktop, "sbyt@kedr.example.ru",
            "Нет почтовой программы: адрес sbyt@kedr.example.ru скопирован в буфер обмена." },
        { "mailto:?subject=x", LinkHandling::Desktop, "", "Письмо не создано: в системе нет почтовой программы." },
        { "tel:+79000005254", LinkHandling::Desktop, "+79000005254",
            "Нет программы для звонков: номер +79000005254 скопирован в буфер обмена." },
        { "callto:+7%20900%20000", LinkHandling::Desktop, "+7 900 000",
            "Нет программы для звонков: номер +7 900 000 скопирован в буфер обмена." },
        { "skype:kedr?call", LinkHandling::Desktop, "",
            "Ссылку «skype:kedr?call» открыть нечем: в системе нет программы для ссылок «skype:»." },
        { "ftp://files.example.ru/price.zip", LinkHandling::Desktop, "",
            "Ссылку «ftp://files.example.ru/price.zip» открыть нечем: в системе нет программы для ссылок «ftp:»." },
        { "vnd.ms-settings:windowsupdate", LinkHandling::Refused, "",
            "Ссылка «vnd.ms-settings:windowsupdate» ведёт не на веб-страницу; ссылки «vnd.ms-settings:» программа "
            "не открывает." },
        { "steam://run/1", LinkHandling::Refused, "",
            "Ссылка «steam://run/1» ведёт не на веб-страницу; ссылки «steam:» программа не открывает." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        const QUrl url(QString::fromUtf8(row.url));
        EXPECT_EQ(linkHandling(url), row.handling);
        EXPECT_EQ(linkClipboardText(url), QString::fromUtf8(row.clipboard));
        if (row.handling == LinkHandling::Desktop) {
            EXPECT_EQ(linkNotOpenedNotice(url), QString::fromUtf8(row.notice));
        } else if (row.handling == LinkHandling::Refused) {
            EXPECT_EQ(linkRefusedNotice(url), QString::fromUtf8(row.notice));
        }
    }
}

// A long link is quoted shortened, so that the notice still says what failed.
TEST(LinkHandling, ALongLinkIsQuotedShortened)
{
    const QUrl url(QStringLiteral("steam:run/") + QString(300, u'a'));
    const QString notice = linkRefusedNotice(url);
    EXPECT_LT(notice.size(), 200);
    EXPECT_TRUE(notice.contains(QStringLiteral("«steam:run/aaa")));
    EXPECT_TRUE(notice.contains(QStringLiteral("…»")));
}
