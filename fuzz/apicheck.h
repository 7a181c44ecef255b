#pragma once

// Properties that the collection API's parsers keep in both dialects.
#include "sources/api/apianswer.h"

#include <QString>
#include <QStringList>

#include "fuzzcheck.h"

// Every play entry is "label$address" with both parts present, and a play
// source never passes its cap.
inline void checkPlayEntries(const QStringList &source)
{
    check(source.size() <= sources::kMaxPlayEntries);
    for (const QString &entry : source) {
        const qsizetype dollar = entry.indexOf(u'$');
        check(dollar > 0 && dollar + 1 < entry.size());
    }
}

// A search answer stays within its cap, links every row to a detail of the
// source, and is empty when it is no API answer at all.
inline void checkSearchAnswer(const sources::SearchAnswer &search, const QString &api)
{
    check(search.rows.size() <= sources::kMaxAnswerRows);
    check(search.pageCount >= 0);
    if (!search.isApiAnswer())
        check(search.rows.isEmpty() && search.pageCount == 1 && !search.truncated);
    const QString linkStart = api + QStringLiteral("?ac=videolist&ids=");
    for (const ResultRow &row : search.rows)
        check(row.link.startsWith(linkStart) && row.link.size() > linkStart.size());
}

inline void checkDetailAnswer(const sources::DetailAnswer &detail)
{
    checkPlayEntries(detail.page.source1);
    checkPlayEntries(detail.page.source2);
    if (!detail.isApiAnswer())
        check(detail.title.isEmpty() && detail.page == DetailPage{});
}
