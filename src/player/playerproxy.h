#pragma once

#include "net/proxysetting.h"

#include <QString>

namespace playerproxy {

// What the built-in player is told about the proxy for `address`:
// "http://host:port" for an HTTP proxy, "env" for the system's proxy (the
// environment's http_proxy and no_proxy, which the player reads itself),
// and empty for a direct connection. Addresses on the loopback interface
// always go direct, and so does everything under a SOCKS5 proxy, which the
// player cannot use.
QString forAddress(const net::ProxySetting &setting, const QString &address);

// Whether the built-in player can use this proxy at all.
bool playerCanUse(const net::ProxySetting &setting);

} // namespace playerproxy
