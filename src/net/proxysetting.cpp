#include "proxysetting.h"

#include <QMutex>
#include <QNetworkProxyFactory>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace net {

namespace {

QMutex g_mutex;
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
    return u"system"_s;
}

ProxySetting readProxySetting(const QSettings &settings)
{
    ProxySetting setting;
    const QString type = settings.value(u"proxy/type"_s).toString().trimmed().toLower();
    for (const auto &entry : kKindNames) {
        if (type == entry.name)
            setting.kind = entry.kind;
    }
    if (setting.kind == ProxySetting::Kind::Http || setting.kind == ProxySetting::Kind::Socks5) {
        setting.host = settings.value(u"proxy/host"_s).toString().trimmed();
        bool ok = false;
        const uint port = settings.value(u"proxy/port"_s).toString().toUInt(&ok);
        setting.port = ok && port <= 65535 ? quint16(port) : 0;
        if (setting.host.isEmpty() || setting.port == 0)
            return {};
    }
    return setting;
}

void writeProxySetting(QSettings &settings, const ProxySetting &setting)
{
    settings.setValue(u"proxy/type"_s, proxyKindName(setting.kind));
    settings.setValue(u"proxy/host"_s, setting.host);
    settings.setValue(u"proxy/port"_s, setting.port ? QString::number(setting.port) : QString());
}

void applyProxySetting(const ProxySetting &setting)
{
    QMutexLocker lock(&g_mutex);
    g_applied = setting;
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

} // namespace net
