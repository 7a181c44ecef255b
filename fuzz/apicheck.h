#pragma once

// Properties that the collection API's parsers keep in both dialects.
#include "sources/api/apianswer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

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

// The play entries that the play groups (each "label$address#label$address…")
// hold as the answer format describes them, read with QString::split: every
// "#" piece split at its first "$", a site's flag after a second "$"
// dropped, label and address trimmed, a piece
// without address dropped and a missing label read as "正片".
inline QStringList referencePlayEntries(const QStringList &groups)
{
    QStringList entries;
    for (const QString &group : groups) {
        for (const QString &piece : group.split(u'#')) {
            QStringList parts = piece.split(u'$');
            // What follows a second "$" is the site's flag when it holds no
            // ":" and no "/"; otherwise it still belongs to the address.
            if (parts.size() > 2) {
                const QString flag = parts.mid(2).join(u'$');
                if (!flag.contains(u':') && !flag.contains(u'/'))
                    parts = parts.mid(0, 2);
            }
            const QString label = parts.size() > 1 ? parts.first().trimmed() : QString();
            const QString address = (parts.size() > 1 ? parts.mid(1).join(u'$') : piece).trimmed();
            if (!address.isEmpty())
                entries.append((label.isEmpty() ? QStringLiteral("正片") : label) + u'$' + address);
        }
    }
    return entries;
}

// Every play entry shown comes from the play groups; while they hold no more
// than a play source takes, all of them are shown, each once, and nothing is
// said to be left out.
inline void checkEntriesFromGroups(const DetailPage &page, const QStringList &groups)
{
    QStringList expected = referencePlayEntries(groups);
    QStringList shown = page.source1 + page.source2;
    if (expected.size() <= sources::kMaxPlayEntries) {
        check(!page.truncated);
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        check(shown == expected);
        return;
    }
    check(shown.size() <= expected.size());
    const QSet<QString> offered(expected.cbegin(), expected.cend());
    for (const QString &entry : std::as_const(shown))
        check(offered.contains(entry));
}
