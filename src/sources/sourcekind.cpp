/*
 * Binds request builders and answer parsers to a copy of a source by its type. Form sources go
 * through the form-site functions, and every other type goes through the collection-API functions.
 * sourceOfLink maps an opened link back to the source in a list that produced it.
 */
#include "sourcekind.h"

#include "sources/api/apidetail.h"
#include "sources/api/apirequests.h"
#include "sources/api/apisearch.h"
#include "sources/form/formsource.h"

namespace sources {

namespace {

class ApiSource final : public SourceKind
{
public:
    explicit ApiSource(const Source &source) : SourceKind(source) {}

    // Only API sources page through results, with the page carried in the search address.
    SourceRequest searchRequest(const QString &keyword, int page) const override
    {
        return {apiSearchAddress(source().api, keyword, page), {}};
    }
    SearchAnswer parseSearch(const QByteArray &body) const override
    {
        return parseApiSearch(source().type, body, source().api);
    }
    // A hit's link is fetched by GET exactly as it stands, for both kinds.
    SourceRequest detailRequest(const QString &link) const override { return {link, {}}; }
    DetailAnswer parseDetail(const QByteArray &body) const override { return parseApiDetail(source().type, body); }
    SourceRequest checkRequest() const override { return {apiCheckAddress(source().api), {}}; }
};

class FormSource final : public SourceKind
{
public:
    explicit FormSource(const Source &source) : SourceKind(source) {}

    SourceRequest searchRequest(const QString &keyword, int page) const override
    {
        Q_UNUSED(page); // a form answers with one page
        return formSearchRequest(source(), keyword);
    }
    SearchAnswer parseSearch(const QByteArray &body) const override { return parseFormSearch(source(), body); }
    SourceRequest detailRequest(const QString &link) const override { return {link, {}}; }
    DetailAnswer parseDetail(const QByteArray &body) const override { return parseFormDetail(source(), body); }
    SourceRequest checkRequest() const override
    {
        // The check is an ordinary search for the fixed keyword, so it sends the same kind of
        // request a real search does.
        return formSearchRequest(source(), QString::fromUtf16(kCheckKeyword));
    }
};

} // namespace

std::unique_ptr<SourceKind> makeSourceKind(const Source &source)
{
    if (source.type == SourceType::Form)
        return std::make_unique<FormSource>(source);
    // Json and Xml both get ApiSource; the parsers choose the dialect from source().type.
    return std::make_unique<ApiSource>(source);
}

qsizetype sourceOfLink(const QList<Source> &sources, const QString &link)
{
    qsizetype best = -1;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QString &api = sources.at(i).api;
        if (!api.isEmpty() && link.startsWith(api) && (best < 0 || api.size() > sources.at(best).api.size()))
            best = i;
    }
    if (best >= 0)
        return best;
    // This fallback covers form sites whose links need not start with the stored address. The
    // first form source whose address occurs anywhere in the link is taken.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const Source &source = sources.at(i);
        if (source.type == SourceType::Form && !source.api.isEmpty() && link.contains(source.api))
            return i;
    }
    return -1;
}

} // namespace sources
