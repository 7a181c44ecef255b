#include "netpolicy.h"

#include "proxysetting.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QUrl>

namespace net {

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;

// The limits of every download, written once. The silence rule is the same
// for all: thirty seconds without a byte ends a download.
constexpr std::array<Limits, kTransferKinds> kLimits = {
    Limits{.silenceMs = 30000, .totalMs = 60000, .maxBytes = 32 * kMegabyte}, // Page
    Limits{.silenceMs = 30000, .totalMs = 30000, .maxBytes = 32 * kMegabyte}, // SearchAnswer
    Limits{.silenceMs = 30000, .totalMs = 30000, .maxBytes = 20 * kMegabyte}, // Picture
    Limits{.silenceMs = 30000, .totalMs = 60000, .maxBytes = 8 * kMegabyte},  // SiteList
    Limits{.silenceMs = 30000, .totalMs = 30000, .maxBytes = 8 * kMegabyte},  // Playlist
};

// Read and replaced on the window's thread only.
std::array<Limits, kTransferKinds> g_limits = kLimits;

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

Limits limits(Transfer kind)
{
    return g_limits.at(std::size_t(kind));
}

ScopedLimits::ScopedLimits() : m_previous(g_limits) {}

ScopedLimits::ScopedLimits(Transfer kind, const Limits &limits) : ScopedLimits()
{
    g_limits.at(std::size_t(kind)) = limits;
}

ScopedLimits::ScopedLimits(int silenceMs) : ScopedLimits()
{
    for (Limits &limits : g_limits) {
        if (limits.silenceMs > 0 && limits.totalMs > 0)
            limits.totalMs = int(qint64(limits.totalMs) * silenceMs / limits.silenceMs);
        limits.silenceMs = silenceMs;
    }
}

ScopedLimits ScopedLimits::withSilence(int silenceMs)
{
    return ScopedLimits(silenceMs);
}

ScopedLimits::~ScopedLimits()
{
    g_limits = m_previous;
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

QNetworkRequest makeRequest(const QUrl &url, Agent agent, const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (agent == Agent::Fixed)
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kAgentName));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty();
}

bool answeredWhole(const QNetworkReply &reply)
{
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false; // no answer at all
    switch (reply.error()) {
    case QNetworkReply::NoError:
        return true;
    // Qt reports an error status (400 and up) with these, and only after the
    // whole body has arrived; a transfer that breaks off reports the break.
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
    default:
        return false;
    }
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
