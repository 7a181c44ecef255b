#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

class QNetworkReply;

// The request policy of every network operation of the program, kept in one
// place: system proxy, no cookie jar, redirects only between http and https,
// and the time limit.
namespace net {

// The agent name that page downloads send.
inline constexpr char kAgentName[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

// Thirty seconds: the longest wait for an answer, and the longest silence
// within a download.
int timeLimitMs();
// Tests shorten the limit; the program never changes it.
void setTimeLimitForTesting(int ms);

// Makes the access manager that one owner uses for all its requests.
QNetworkAccessManager *makeManager(QObject *parent);

// True for addresses that may be fetched at all: http and https with a host.
bool isWebAddress(const QUrl &url);

// A GET of a whole page or picture: the fixed agent name, always from the
// server and never into a cache.
QNetworkRequest pageRequest(const QUrl &url);

// Lets go of a reply that `owner` no longer wants: no more of its signals
// reach the owner, a running transfer is aborted, and the reply is freed
// later. `reply` is cleared.
void dropReply(QPointer<QNetworkReply> &reply, QObject *owner);

} // namespace net
