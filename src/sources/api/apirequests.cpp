#include "apirequests.h"

#include "sources/source.h"
#include "text/urlencode.h"

#include <QtGlobal>

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

// The address a relay is asked to fetch: the value of a "url=" parameter
// that ends the api's query, when it is an http(s) address as written.
// Relays hand on everything after "url=" as it stands. Empty otherwise; an
// "&" in an address without "?" starts another parameter of the relay.
QStringView wrappedAddress(const QString &api)
{
    const qsizetype query = api.indexOf(u'?');
    if (query < 0)
        return {};
    for (qsizetype at = query; at >= 0; at = api.indexOf(u'&', at + 1)) {
        const QStringView parameter = QStringView(api).sliced(at + 1);
        if (!parameter.startsWith(u"url=", Qt::CaseInsensitive))
            continue;
        const QStringView value = parameter.sliced(4);
        const bool web =
            value.startsWith(u"http://", Qt::CaseInsensitive) || value.startsWith(u"https://", Qt::CaseInsensitive);
        const bool last = value.contains(u'?') || !value.contains(u'&');
        return web && last && isWebAddress(value.toString()) ? value : QStringView();
    }
    return {};
}

} // namespace

QString apiAddress(const QString &api, const QString &query)
{
    // A wrapped address gets the query as it would unwrapped: the relay
    // passes it on with the address.
    const QStringView wrapped = wrappedAddress(api);
    const QStringView joined = wrapped.isEmpty() ? QStringView(api) : wrapped;
    return api + (joined.contains(u'?') ? u'&' : u'?') + query;
}

QString apiSearchAddress(const QString &api, const QString &keyword, int page)
{
    QString query = u"wd="_s + UrlEncodeUtf8(keyword);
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
    return int(qBound(qint64(1), pageCount, qint64(kMaxApiPages)));
}

} // namespace sources
