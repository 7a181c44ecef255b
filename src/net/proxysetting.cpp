/*
 * Converts the proxy between the settings file's text fields and a checked ProxySetting, and
 * installs it as Qt's application proxy. The setting applied last is kept in a global guarded by a
 * mutex, so any thread can read it back. kKindNames is the one table of kind names, used both to
 * write the type field and to parse it.
 */
#include "proxysetting.h"

#include <QMutex>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace net {

namespace {

QMutex g_mutex;
// Default-constructed, so it reads as the system's proxy until applyProxySetting runs.
ProxySetting g_applied;

constexpr struct
{
    ProxySetting::Kind kind;
    QLatin1StringView name;
} kKindNames[] = {
    {ProxySetting::Kind::System, "system"_L1},
    {ProxySetting::Kind::None, "none"_L1},
    {ProxySetting::Kind::Http, "http"_L1},
    {ProxySetting::Kind::Socks5, "socks5"_L1},
};

} // namespace

QString proxyKindName(ProxySetting::Kind kind)
{
    for (const auto &entry : kKindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    // Reached only for a value that is none of the four kinds in the table.
    return u"system"_s;
}

ProxyFields readProxyFields(const QSettings &settings)
{
    return ProxyFields{settings.value(u"proxy/type"_s).toString().trimmed(),
                       settings.value(u"proxy/host"_s).toString().trimmed(),
                       settings.value(u"proxy/port"_s).toString().trimmed()};
}

Expected<ProxySetting> proxySettingFrom(const ProxyFields &fields)
{
    ProxySetting setting;
    // Matching ignores case, so "SOCKS5" parses; an empty type keeps the default System kind.
    const QString type = fields.type.trimmed().toLower();
    if (!type.isEmpty()) {
        bool known = false;
        for (const auto &entry : kKindNames) {
            if (type == entry.name) {
                setting.kind = entry.kind;
                known = true;
            }
        }
        if (!known)
            return Failure{u"代理类型“%1”不认识，只能是 system、none、http 或 socks5"_s.arg(fields.type.trimmed())};
    }
    // System and None need no host or port, so whatever those fields hold is ignored.
    if (setting.kind != ProxySetting::Kind::Http && setting.kind != ProxySetting::Kind::Socks5)
        return setting;

    setting.host = fields.host.trimmed();
    if (setting.host.isEmpty())
        return Failure{u"没有填写代理服务器"_s};
    QUrl url;
    // In StrictMode, a host that QUrl rejects leaves the URL invalid, and that is reported as a
    // bad host.
    url.setHost(setting.host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return Failure{u"代理服务器“%1”不是有效的主机名或 IP 地址"_s.arg(setting.host)};

    // Digits only: no sign, no spaces inside, no hexadecimal.
    const QString port = fields.port.trimmed();
    // Capping the port at five digits keeps toUInt in range: "8080" gives 8080, while "+80" and
    // "0x50" give 0 and fail the range check below, as "70000" does.
    bool digits = !port.isEmpty() && port.size() <= 5;
    for (const QChar c : port)
        digits = digits && c >= u'0' && c <= u'9';
    const uint number = digits ? port.toUInt() : 0;
    // The empty port is tested first so that it gets its own message rather than the out-of-range
    // one.
    if (port.isEmpty())
        return Failure{u"没有填写代理端口（1-65535）"_s};
    if (number < 1 || number > 65535)
        return Failure{u"代理端口“%1”应为 1 到 65535 之间的整数"_s.arg(port)};
    setting.port = quint16(number);
    return setting;
}

ProxySetting readProxySetting(const QSettings &settings)
{
    const Expected<ProxySetting> setting = proxySettingFrom(readProxyFields(settings));
    // Any invalid field gives a direct connection; a file with no proxy keys has an empty type,
    // which parses to System.
    return setting ? setting.value() : ProxySetting{ProxySetting::Kind::None, {}, 0};
}

void writeProxySetting(QSettings &settings, const ProxySetting &setting)
{
    settings.setValue(u"proxy/type"_s, proxyKindName(setting.kind));
    settings.setValue(u"proxy/host"_s, setting.host);
    // Port 0 is written as an empty string, so System and None settings leave the port blank.
    settings.setValue(u"proxy/port"_s, setting.port ? QString::number(setting.port) : QString());
}

void applyProxySetting(const ProxySetting &setting)
{
    QMutexLocker lock(&g_mutex);
    g_applied = setting;
    // For System, any explicit application proxy is cleared and Qt's factory asks the system's
    // configuration. The other kinds turn that lookup off and set one fixed proxy, NoProxy for
    // None.
    switch (setting.kind) {
    case ProxySetting::Kind::System:
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        break;
    case ProxySetting::Kind::None:
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        break;
    case ProxySetting::Kind::Http:
    case ProxySetting::Kind::Socks5:
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(
            setting.kind == ProxySetting::Kind::Http ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy,
            setting.host, setting.port));
        break;
    }
}

ProxySetting appliedProxySetting()
{
    QMutexLocker lock(&g_mutex);
    return g_applied;
}

void keepLoopbackDirect()
{
    for (const char *name : {"no_proxy", "NO_PROXY"}) {
        QByteArray value = qgetenv(name).trimmed();
        QList<QByteArray> hosts;
        for (const QByteArray &host : value.split(','))
            hosts.append(host.trimmed());
        bool changed = false;
        for (const char *loopback : {"127.0.0.1", "localhost"}) {
            if (hosts.contains(loopback))
                continue;
            if (!value.isEmpty())
                value += ',';
            value += loopback;
            changed = true;
        }
        if (changed)
            qputenv(name, value);
    }
}

} // namespace net
