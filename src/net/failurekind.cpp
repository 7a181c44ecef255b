#include "failurekind.h"

#include <QNetworkReply>

using namespace Qt::Literals::StringLiterals;

namespace net {

QString failureKind(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() >= 300))
        return u"HTTP "_s + QString::number(status.toInt());
    switch (reply.error()) {
    case QNetworkReply::NoError:
        return {};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return u"拒绝"_s;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QString::fromUtf16(kTimedOut);
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return u"找不到主机"_s;
    default:
        return u"网络错误"_s;
    }
}

} // namespace net
