/*
 * Turns the proxy setting into the proxy text given to the built-in player for one address.
 * Loopback addresses and SOCKS5 proxies both get empty text, which means a direct connection.
 */
#include "playerproxy.h"

#include <QHostAddress>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace playerproxy {

namespace {

bool isLoopback(const QString &address)
{
    // An address without a scheme has an empty host, so it never counts as loopback.
    const QString host = QUrl(address).host();
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    // Any other host name gives a null address and goes through the proxy.
    const QHostAddress ip(host);
    return !ip.isNull() && ip.isLoopback();
}

} // namespace

QString forAddress(const net::ProxySetting &setting, const QString &address)
{
    if (isLoopback(address))
        return {};
    switch (setting.kind) {
    case net::ProxySetting::Kind::System:
        return u"env"_s;
    case net::ProxySetting::Kind::Http:
        return u"http://%1:%2"_s.arg(setting.host).arg(setting.port);
    case net::ProxySetting::Kind::None:
    case net::ProxySetting::Kind::Socks5:
        break;
    }
    return {};
}

bool playerCanUse(const net::ProxySetting &setting)
{
    // True for None as well as System and Http.
    return setting.kind != net::ProxySetting::Kind::Socks5;
}

} // namespace playerproxy
