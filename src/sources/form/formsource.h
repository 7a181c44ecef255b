#pragma once

#include "sources/api/apianswer.h"
#include "sources/source.h"
#include "sources/sourcekind.h"

#include <QByteArray>
#include <QString>

// Form sources: sites with the HTML search form of one of the four engines,
// asked and cut exactly as that engine (its template) is, on the source's
// own site. A thin layer over the engines' own request and parser functions.
namespace sources {

// POST site + "/index.php?m=vod-search" with the template engine's form body.
SourceRequest formSearchRequest(const Source &source, const QString &keyword);
// The template engine's result parser on the page (read as UTF-8); links
// start with the source's site. A form page is always an answer.
SearchAnswer parseFormSearch(const Source &source, const QByteArray &body);
// The template engine's detail parser on the page (read as UTF-8).
DetailAnswer parseFormDetail(const Source &source, const QByteArray &body);

} // namespace sources
