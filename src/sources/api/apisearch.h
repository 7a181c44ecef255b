#pragma once

#include "apianswer.h"

#include <QByteArray>
#include <QString>

// The search answers of the collection API, in both dialects: pure functions
// from the answer's bytes to its rows. `api` is the source's api address; it
// starts every row's link.
//
// A row shows the name with the remark after it in brackets where there is
// one ("西游记 [更新至10集]"), the category, the update time as given, and the
// link api + "?ac=videolist&ids=" + id. Items without an id are left out.
namespace sources {

// {"code": 1, "page": 1, "pagecount": 3, "list": [{"vod_id": ..., "vod_name": ...,
// "type_name": ..., "vod_time": ..., "vod_remarks": ...}]}. Numbers may come
// as strings and ids as numbers; a missing or null list is an answer without
// hits; fields of other types read as empty.
SearchAnswer parseJsonSearch(const QByteArray &body, const QString &api);

// <rss><list page=".." pagecount=".."><video><id/><name/><type/><last/><note/>
// </video>...</list></rss>; text may be CDATA. <dt> (the play groups) is not
// read. External entities are never fetched, and entity expansion is capped
// by the reader, so a document that multiplies entities is refused.
SearchAnswer parseXmlSearch(const QByteArray &body, const QString &api);

// The parser of the dialect; a form type gives a refused answer.
SearchAnswer parseApiSearch(SourceType dialect, const QByteArray &body, const QString &api);

} // namespace sources
