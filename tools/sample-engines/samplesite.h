#pragma once

#include "testserver.h"

// The sample engines: plausible pages of the four engines and of the notice
// server, written for this program. A TestServer that answers with
// `sampleSiteAnswer` plays all of them at once when the program's http_proxy
// points at it.
namespace samplesite {

// The answer to one request (search posts, detail pages, posters, notice,
// and the short clip every sample stream plays).
TestResponse sampleSiteAnswer(const RecordedRequest &request);

// Gives the sample streams http:// addresses instead of https://, so that a
// player can fetch them through this server as its proxy (an https address
// would need a tunnel to a real site).
void setHttpStreams(bool http);

// Pages by themselves, for tests and benchmarks.
QByteArray searchPage(int engine, const QString &keyword);
QByteArray detailPage(int engine, int id);

// The keyword the README suggests.
QString suggestedKeyword();

} // namespace samplesite
