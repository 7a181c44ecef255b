#pragma once

#include <QString>

class QNetworkReply;

namespace net {

struct FetchResult;

// Why a finished reply brought no usable answer, in the short words the
// windows show: "HTTP 404" for a status that is not a success, "超时",
// "拒绝", "找不到主机", else "网络错误". Empty for a successful answer.
QString failureKind(const QNetworkReply &reply);
// The same for a fetch: "超时" and "过大" for the fetch's own limits, then as
// above; empty only for an answer with a success status.
QString failureKind(const FetchResult &result);

inline constexpr auto kTimedOut = u"超时";
inline constexpr auto kTooLarge = u"过大";

} // namespace net
