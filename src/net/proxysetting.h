#pragma once

#include "text/expected.h"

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

// The proxy as written in the settings file (or typed into the settings
// page), each field trimmed.
struct ProxyFields
{
    QString type; // a kind's name, any case; empty for the system's proxy
    QString host;
    QString port;
};
ProxyFields readProxyFields(const QSettings &settings);

// The setting the fields describe. A type that is none of the four, or an
// http or socks5 proxy without a valid host or with a port outside 1-65535,
// is a failure whose reason says which field is wrong and why.
Expected<ProxySetting> proxySettingFrom(const ProxyFields &fields);

// The setting in the settings file: the system's proxy when the file says
// nothing, and no proxy at all (a direct connection) when what it says is
// not a valid setting, so that a mistyped proxy never sends requests
// elsewhere unnoticed.
ProxySetting readProxySetting(const QSettings &settings);
void writeProxySetting(QSettings &settings, const ProxySetting &setting);

// Makes the setting the proxy of every request the process sends from now on.
void applyProxySetting(const ProxySetting &setting);
// The setting applied last (the system's proxy until one is applied).
ProxySetting appliedProxySetting();

// Puts the loopback interface (127.0.0.1, localhost) into the environment's
// no_proxy and NO_PROXY unless it is there, so that a player that reads them
// (or is told a proxy for the segments of a stream) still asks the playlist
// server on this machine directly. Changes the environment only the first
// time: call it early, before other threads read it.
void keepLoopbackDirect();

} // namespace net
