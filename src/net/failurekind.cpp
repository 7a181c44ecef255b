/*
 * Turns a finished QNetworkReply or a FetchResult into the short failure word the windows show, or
 * into an empty text when the answer is usable. An HTTP status outside 200–299 wins over the
 * network error, and network errors are grouped into refused, timed out, host not found and a
 * general error.
 */
#include "failurekind.h"

#include "fetch.h"

#include <QNetworkReply>

using namespace Qt::Literals::StringLiterals;

namespace net {

namespace {

bool isSuccess(int status)
{
    // Only 2xx counts as success: 204 passes, while 301 and 404 do not.
    return status >= 200 && status < 300;
}

QString errorKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
        return {};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return u"拒绝"_s;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    // An aborted reply reports OperationCanceledError, so it is shown as a timeout too.
    case QNetworkReply::OperationCanceledError:
        return QString::fromUtf16(kTimedOut);
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return u"找不到主机"_s;
    default:
        return u"网络错误"_s;
    }
}

} // namespace

QString failureKind(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status of 500 gives "HTTP 500" even when the reply's network error is something else.
    if (status.isValid() && !isSuccess(status.toInt()))
        return u"HTTP "_s + QString::number(status.toInt());
    return errorKind(reply.error());
}

QString failureKind(const FetchResult &result)
{
    if (result.outcome == Outcome::TimedOut)
        return QString::fromUtf16(kTimedOut);
    if (result.outcome == Outcome::TooLarge)
        return QString::fromUtf16(kTooLarge);
    // A status that is not a success is reported even for an Answered outcome: a whole 404 answer
    // gives "HTTP 404".
    if (result.headersRead && !isSuccess(result.status))
        return u"HTTP "_s + QString::number(result.status);
    if (result.answered())
        return {};
    const QString kind = errorKind(QNetworkReply::NetworkError(result.networkError));
    // A Refused or Failed result with networkError 0 (such as "Not a web address.") maps to an
    // empty kind, so the general word is used instead.
    return kind.isEmpty() ? u"网络错误"_s : kind;
}

} // namespace net
