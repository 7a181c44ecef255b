/*
 * Serves form sources by mapping each source to an engine through its clamped template index, then
 * building the search request and cutting result and detail pages with that engine's code. Pages
 * are decoded as UTF-8 before parsing, and links are made to start with the source's own site.
 */
#include "formsource.h"

#include "detailparsers.h"
#include "engines.h"
#include "resultparsers.h"
#include "text/charset.h"
#include "text/urlencode.h"

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

int templateOf(const Source &source)
{
    // An index out of range is clamped, so -1 gives 0.
    return qBound(0, source.formTemplate, kFormTemplateCount - 1);
}

QString pageText(const QByteArray &body)
{
    // A body BytesToText cannot decode becomes an empty page, which yields no rows and an empty
    // detail page rather than a failure.
    return BytesToText(body, u"UTF-8"_s).value_or(QString());
}

} // namespace

SourceRequest formSearchRequest(const Source &source, const QString &keyword)
{
    return {source.api + u"/index.php?m=vod-search"_s,
            requestBody(templateOf(source), UrlEncodeUtf8(keyword)).toUtf8()};
}

SearchAnswer parseFormSearch(const Source &source, const QByteArray &body)
{
    const int engine = templateOf(source);
    const QString page = pageText(body);
    SearchAnswer answer;
    // On the engine's own site the parser's links already start with that site.
    if (source.api == siteAddress(engine)) {
        answer.rows = parseResultPage(engine, page, &answer.truncated);
    } else if (kEngineTable[engine].page == ResultPageKind::Table) {
        // The table parser writes the engine's own site before each link.
        answer.rows = ParseTablePage(page, &answer.truncated);
        const QString site = siteAddress(engine);
        for (ResultRow &row : answer.rows) {
            // Only a leading engine site is swapped: that site + "/x" becomes source.api + "/x";
            // other links stay as they are.
            if (row.link.startsWith(site))
                row.link.replace(0, site.size(), source.api);
        }
    } else {
        // The list parser takes the site as an argument, so its links start with source.api
        // directly.
        const NameStep step =
            kEngineTable[engine].page == ResultPageKind::ListEngine3 ? NameStep::Engine3 : NameStep::Plain;
        answer.rows = ParseListPage(page, source.api, step, &answer.truncated);
    }
    return answer;
}

DetailAnswer parseFormDetail(const Source &source, const QByteArray &body)
{
    DetailAnswer answer;
    answer.page = parseDetailPage(templateOf(source), pageText(body));
    return answer;
}

} // namespace sources
