#include "integration/PageTemplates.h"

namespace nivaro {

namespace {

constexpr QStringView PlainOpening =
    u"<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center>";
constexpr QStringView WhiteOpening =
    u"<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center bgcolor=white>";
constexpr QStringView TealOpening =
    u"<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center bgcolor='#669999'>";
constexpr QStringView LineBreak = u"<br>";
// The plain wraps close in capitals, as the site markup they replace did.
constexpr QStringView PlainClosing = u"</TABLE>";
constexpr QStringView ColouredClosing = u"</table>";

constexpr QStringView CaptionOpening = u"<center><h2><font family=arial color=white><b>";
constexpr QStringView CaptionClosing = u"</b></font></h2></center>";

} // namespace

QString wrapTable(TableWrap wrap, QStringView inner)
{
    QString result;
    QStringView opening;
    QStringView closing;
    bool spaced = false;
    switch (wrap) {
    case TableWrap::SpacedPlain:
        spaced = true;
        [[fallthrough]];
    case TableWrap::Plain:
        opening = PlainOpening;
        closing = PlainClosing;
        break;
    case TableWrap::SpacedWhite:
        spaced = true;
        [[fallthrough]];
    case TableWrap::White:
        opening = WhiteOpening;
        closing = ColouredClosing;
        break;
    case TableWrap::Teal:
        opening = TealOpening;
        closing = ColouredClosing;
        break;
    }
    result.reserve(LineBreak.size() + opening.size() + inner.size() + closing.size());
    if (spaced)
        result += LineBreak;
    result += opening;
    result += inner;
    result += closing;
    return result;
}

QString captionHeader(QStringView caption)
{
    QString header;
    header += CaptionOpening;
    header += caption;
    header += CaptionClosing;
    return header;
}

QString equipmentBoardHeader(QStringView caption, QStringView siteBaseAddress)
{
    QString header;
    header += CaptionOpening;
    header += caption;
    header += u"</b></font></h2><br><a href='";
    header += siteBaseAddress;
    header += u"new.htm'>Добавить объявление</a></center>";
    return header;
}

} // namespace nivaro
