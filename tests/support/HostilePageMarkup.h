#pragma once

// Pages made to be hard on a browser, for the window's tests and benchmark.

#include <cstddef>
#include <string>

// `count` nested elements, none closed.
inline std::string nestedElements(int count)
{
    std::string page = "<html><head><title>t</title></head><body>";
    page.reserve(page.size() + 5 * size_t(count) + 64);
    for (int i = 0; i < count; ++i)
        page += "<div>";
    page += "x</body></html>";
    return page;
}

// `count` inline formatting tags, none closed, each with a word.
inline std::string unclosedInlineTags(int count)
{
    static const char* const tags[] = { "<b>", "<i>", "<u>", "<font color=red>", "<s>", "<em>", "<a href=x>" };
    std::string page = "<html><head><title>t</title></head><body>";
    for (int i = 0; i < count; ++i) {
        page += tags[i % 7];
        page += "w ";
    }
    page += "</body></html>";
    return page;
}

// A board page of `bytes` bytes: a few heading tables, then one table of
// ads, a row each.
inline std::string bigBoardPage(size_t bytes)
{
    std::string page = "<html><head><meta charset=\"utf-8\"><title>t</title></head><body>";
    for (int t = 0; t < 4; ++t)
        page += "<table><tr><td>шапка</td></tr></table>";
    page += "<table border=1>";
    const std::string row = "<tr><td><b>ООО Лесторг</b></td><td>Доска обрезная 50х150, сосна. "
                            "Тел. 55-12-34 <a href=\"/ad\">подробнее</a></td></tr>\n";
    page.reserve(bytes + row.size() + 64);
    while (page.size() < bytes)
        page += row;
    page += "</table></body></html>";
    return page;
}
