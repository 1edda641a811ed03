/*
 * Supplies the fixed markup around what a rule keeps. A wrap value picks an opening and a closing
 * piece, and the table's inner markup is appended between them in the caller's string. The
 * headings are joined from shared caption pieces and returned as new strings; nothing here holds
 * state.
 */
#include "integration/PageTemplates.h"

namespace nivaro {

namespace {

constexpr QStringView PlainOpening = u"<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center>";
constexpr QStringView WhiteOpening
    = u"<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center bgcolor=white>";
constexpr QStringView TealOpening
    = u"<table width='85%' border=0 cellspacing=0 cellpadding=0 align=center bgcolor='#669999'>";
constexpr QStringView LineBreak = u"<br>";
// The plain wraps close in capitals, as the site markup they replace did.
constexpr QStringView PlainClosing = u"</TABLE>";
constexpr QStringView ColouredClosing = u"</table>";

constexpr QStringView CaptionOpening = u"<center><h2><font family=arial color=white><b>";
constexpr QStringView CaptionClosing = u"</b></font></h2></center>";

// The views point at the constants above, which last as long as the program, so returning this by
// value copies no markup.
struct WrapPieces
{
    QStringView opening;
    QStringView closing;
    bool spaced = false;
};

WrapPieces piecesOf(TableWrap wrap)
{
    switch (wrap) {
    case TableWrap::SpacedPlain:
        return { PlainOpening, PlainClosing, true };
    case TableWrap::Plain:
        return { PlainOpening, PlainClosing, false };
    case TableWrap::SpacedWhite:
        return { WhiteOpening, ColouredClosing, true };
    case TableWrap::White:
        return { WhiteOpening, ColouredClosing, false };
    case TableWrap::Teal:
        return { TealOpening, ColouredClosing, false };
    }
    // Reached only by a value outside the enumerators; the table's rows would then be appended
    // with no table tag around them.
    return {};
}

} // namespace

void appendWrappedTable(QString& markup, TableWrap wrap, const html::Element& table)
{
    const WrapPieces pieces = piecesOf(wrap);
    if (pieces.spaced)
        markup += LineBreak;
    markup += pieces.opening;
    table.appendInnerHTML(markup);
    markup += pieces.closing;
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
    // CaptionClosing does not fit here: it ends the center element, and the link has to stay
    // inside it.
    header += u"</b></font></h2><br><a href='";
    header += siteBaseAddress;
    header += u"new.htm'>Добавить объявление</a></center>";
    return header;
}

} // namespace nivaro
