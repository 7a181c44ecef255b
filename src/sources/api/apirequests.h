#pragma once

#include <QString>

// The addresses of a collection API: the parameters go after the source's
// api address, joined with "?", or with "&" when the address already holds a
// "?". Pure functions.
namespace sources {

// A search asks at most this many pages of one source.
inline constexpr int kMaxApiPages = 5;

// api + "?" (or "&") + query.
QString apiAddress(const QString &api, const QString &query);

// "wd=" + the keyword encoded as in the form bodies; "&pg=N" for a page N > 1.
QString apiSearchAddress(const QString &api, const QString &keyword, int page = 1);

// The link of a hit: "ac=videolist&ids=" + id. It names the source (its api
// address starts it) and the hit.
QString apiDetailLink(const QString &api, const QString &id);

// The cheap request of the check: "ac=list&pg=1".
QString apiCheckAddress(const QString &api);

// How many pages a search fetches when the first answer says `pageCount`:
// 1 to kMaxApiPages.
int pagesToFetch(qint64 pageCount);

} // namespace sources
