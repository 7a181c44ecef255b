#include "netpolicy.h"

#include "proxysetting.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QUrl>

#include <atomic>

namespace net {

namespace {

std::atomic<int> g_timeLimitMs{30000};

// Keeps no cookies: every request carries exactly the Cookie header its
// caller set, whatever the servers answered before.
class NoCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// The proxy setting is made once per process: the system's proxy unless the
// user's setting was applied before the first request.
void applyProxySettingOnce()
{
    static const bool applied = [] {
        applyProxySetting(appliedProxySetting());
        return true;
    }();
    Q_UNUSED(applied);
}

} // namespace

int timeLimitMs()
{
    return g_timeLimitMs.load();
}

void setTimeLimitForTesting(int ms)
{
    g_timeLimitMs.store(ms);
}

QNetworkAccessManager *makeManager(QObject *parent)
{
    applyProxySettingOnce();
    auto *manager = new QNetworkAccessManager(parent);
    manager->setCookieJar(new NoCookieJar(manager));
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    manager->setAutoDeleteReplies(false);
    return manager;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

QNetworkRequest pageRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kAgentName));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

void dropReply(QPointer<QNetworkReply> &reply, QObject *owner)
{
    if (!reply)
        return;
    QNetworkReply *gone = reply;
    reply = nullptr;
    gone->disconnect(owner);
    if (gone->isRunning())
        gone->abort();
    gone->deleteLater();
}

} // namespace net
