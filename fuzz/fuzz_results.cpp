// The four result parsers on any page: the rows they give must be the rows
// that plain cutting with GetBetween and splitting gives.
#include "sources/form/engines.h"
#include "sources/form/resultparsers.h"
#include "text/getbetween.h"

#include <QString>
#include <QStringList>

#include "fuzzcheck.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kLinkText = u"target=\"_blank\">"_s;
const QString kLink = u"<a href=\""_s;

// How many pieces follow an occurrence of `marker` in `text` (and, when
// `holding` is given, hold it), walking from occurrence to occurrence.
qsizetype countPieces(QStringView text, QStringView marker, QStringView holding = {})
{
    qsizetype n = 0;
    qsizetype at = text.indexOf(marker);
    while (at >= 0) {
        const qsizetype from = at + marker.size();
        const qsizetype next = text.indexOf(marker, from);
        const QStringView piece = text.sliced(from, (next < 0 ? text.size() : next) - from);
        if (holding.isEmpty() || piece.contains(holding))
            ++n;
        at = next;
    }
    return n;
}

// Engine 0 as the definition reads: the list region cut at every "<tr",
// each table row at every "<td".
QList<ResultRow> referenceTable(const QString &page)
{
    QList<ResultRow> rows;
    const QString region = GetBetween(page, u"<!--影片列表开始-->", u"<!--影片列表结束-->");
    const QStringList tableRows = region.split(u"<tr"_s);
    for (qsizetype r = 1; r < tableRows.size(); ++r) {
        const QStringList cells = tableRows.at(r).split(u"<td"_s);
        if (cells.size() < 2)
            continue;
        ResultRow row;
        row.name = GetBetween(cells.at(1), kLinkText, u"<") + GetBetween(cells.at(1), u"<font color=\"red\">", u"<");
        row.link = siteAddress(0) + GetBetween(cells.at(1), kLink, u"\"");
        if (cells.size() > 2)
            row.category = u'[' + GetBetween(cells.at(2), kLinkText, u"<") + u']';
        if (cells.size() > 5)
            row.updateTime = GetBetween(cells.at(5).mid(1), u">", u"<");
        rows.append(row);
    }
    return rows;
}

// Engines 1 to 3: the list region cut at every "<li><span".
QList<ResultRow> referenceList(const QString &page, int engine)
{
    QList<ResultRow> rows;
    const QString region = GetBetween(page, u"更新时间</span></li>", u"<div class=\"pages\"");
    const QStringList items = region.split(u"<li><span"_s);
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QString &item = items.at(i);
        ResultRow row;
        if (engine == 3) {
            row.name = GetBetween(item, kLinkText, u"</a>");
            row.name.remove(u"&nbsp;"_s);
            for (const QString &code : {u"FF2F0F"_s, u"FF0000"_s, u"FF3F05"_s}) {
                if (row.name.contains(code))
                    row.name = GetBetween(row.name, u">", u"<");
            }
        } else {
            row.name = GetBetween(item, kLinkText, u"<");
        }
        row.category = GetBetween(item, u"xing_vb5\">", u"<");
        row.updateTime = item.indexOf(u"xing_vb6\">") > 0 ? GetBetween(item, u"xing_vb6\">", u"<")
                                                          : GetBetween(item, u"xing_vb7\">", u"<");
        row.link = siteAddress(engine) + GetBetween(item, kLink, u"\"");
        rows.append(row);
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));

    // The number of items, counted on its own.
    const qsizetype tableRows =
        countPieces(getBetweenView(page, u"<!--影片列表开始-->", u"<!--影片列表结束-->"), u"<tr", u"<td");
    const qsizetype listItems =
        countPieces(getBetweenView(page, u"更新时间</span></li>", u"<div class=\"pages\""), u"<li><span");

    for (int engine = 0; engine < kEngineCount; ++engine) {
        bool truncated = false;
        const QList<ResultRow> rows = parseResultPage(engine, page, &truncated);
        // At most the cap, and the flag says whether rows were left out.
        const qsizetype items = engine == 0 ? tableRows : listItems;
        check(rows.size() == qMin(items, kMaxRowsPerAnswer));
        check(truncated == (items > kMaxRowsPerAnswer));
        const QString site = siteAddress(engine);
        for (const ResultRow &row : rows) {
            // Every link starts with its engine's site address and leads back to it.
            check(row.link.startsWith(site));
            const QStringView relative = QStringView(row.link).sliced(site.size());
            check(!relative.contains(u'"'));
            check(page.contains(relative));
            bool earlierSite = false;
            for (int other = 0; other < engine; ++other)
                earlierSite = earlierSite || relative.contains(siteAddress(other));
            check(GetEngineIndex(row.link) == engine || earlierSite);
            // Fields cut up to "<" never hold one.
            check(!row.category.contains(u'<') && !row.updateTime.contains(u'<'));
            if (engine != 3)
                check(!row.name.contains(u'<'));
            if (engine == 0) {
                check(row.category.isEmpty() || (row.category.startsWith(u'[') && row.category.endsWith(u']')));
            } else {
                check(page.contains(row.category) && page.contains(row.updateTime));
                if (engine != 3)
                    check(page.contains(row.name));
            }
        }
        check(rows == (engine == 0 ? referenceTable(page) : referenceList(page, engine)).mid(0, kMaxRowsPerAnswer));
    }
    check(parseResultPage(-1, page).isEmpty() && parseResultPage(kEngineCount, page).isEmpty());
    return 0;
}
