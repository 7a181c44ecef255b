/*
 * Builds the request addresses of a collection API by putting a query after the api address, and
 * bounds the page count a search follows.
 */
#include "apirequests.h"

#include "text/urlencode.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace sources {

QString apiAddress(const QString &api, const QString &query)
{
    // "h/api.php?x=1" with "ac=list" gives "h/api.php?x=1&ac=list".
    return api + (api.contains(u'?') ? u'&' : u'?') + query;
}

QString apiSearchAddress(const QString &api, const QString &keyword, int page)
{
    QString query = u"wd="_s + UrlEncodeUtf8(keyword);
    // Page 1, zero or a negative page leave "pg" out.
    if (page > 1)
        query += u"&pg="_s + QString::number(page);
    return apiAddress(api, query);
}

QString apiDetailLink(const QString &api, const QString &id)
{
    return apiAddress(api, u"ac=videolist&ids="_s + id);
}

QString apiCheckAddress(const QString &api)
{
    return apiAddress(api, u"ac=list&pg=1"_s);
}

int pagesToFetch(qint64 pageCount)
{
    // A count of 0 gives 1, 3 gives 3, 12 or INT_MAX gives 5.
    return int(qBound(qint64(1), pageCount, qint64(kMaxApiPages)));
}

} // namespace sources
