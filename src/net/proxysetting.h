#pragma once

#include <QNetworkProxy>
#include <QString>

class QSettings;

// The user's choice of proxy for every request of the program. Kept in the
// settings file as
//   [proxy]
//   type=system|none|http|socks5
//   host=127.0.0.1
//   port=1080
namespace net {

struct ProxySetting
{
    enum class Kind { System, None, Http, Socks5 };
    Kind kind = Kind::System;
    QString host;
    quint16 port = 0;

    bool operator==(const ProxySetting &) const = default;
};

// "system", "none", "http", "socks5".
QString proxyKindName(ProxySetting::Kind kind);

// The setting in the settings file; the system's proxy for a missing or
// unknown type, and for an http or socks5 proxy without host or port.
ProxySetting readProxySetting(const QSettings &settings);
void writeProxySetting(QSettings &settings, const ProxySetting &setting);

// Makes the setting the proxy of every request the process sends from now on.
void applyProxySetting(const ProxySetting &setting);
// The setting applied last (the system's proxy until one is applied).
ProxySetting appliedProxySetting();

} // namespace net
