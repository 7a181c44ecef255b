#pragma once

#include <QString>

#include <array>

// The four engines of the global search, always taken in index order.
inline constexpr int kEngineCount = 4;

// How an engine's result page is cut into rows.
enum class ResultPageKind {
    Table,       // a table, one row per hit
    List,        // a list, one item per hit
    ListEngine3, // the same list, with its own way of taking the name
};

struct EngineEntry
{
    const char16_t *site; // "http://" + host, no trailing slash
    bool submitField;     // the form body ends with "&submit=search"
    ResultPageKind page;
};

// The one table of the engines. No site address may occur inside another
// engine's links, since GetEngineIndex takes the first engine whose address
// a link holds.
inline constexpr std::array<EngineEntry, kEngineCount> kEngineTable = {{
    {u"http://zy0.example", false, ResultPageKind::Table},
    {u"http://zy1.example", true, ResultPageKind::List},
    {u"http://zy2.example", true, ResultPageKind::List},
    {u"http://zy3.example", true, ResultPageKind::ListEngine3},
}};

// Empty for an index outside 0..3.
QString siteAddress(int engine);
// The engine's search form: site address + "/index.php?m=vod-search".
QString searchFormAddress(int engine);
// The form body: "wd=" + the encoded keyword, + "&submit=search" for 1 to 3.
QString requestBody(int engine, const QString &encodedKeyword);

// The engine whose site address occurs in the link (first in index order);
// 0 when none does. Exact and case-sensitive.
int GetEngineIndex(const QString &link);
