#pragma once

#include "testserver.h"

#include <QByteArray>

// The program sends plain HTTP through the proxy that http_proxy names. The
// tests name their loopback server there, so that the program's own
// addresses, whatever their host, reach that server and never the internet.
namespace testproxy {

// Plain HTTP goes to `server`.
inline void through(const TestServer &server)
{
    qputenv("http_proxy", server.baseUrl().toUtf8());
}

// Plain HTTP goes to `address` (where nobody listens, say).
inline void at(const QByteArray &address)
{
    qputenv("http_proxy", address);
}

// Plain HTTP goes straight to its address: for tests that name the server's
// own address, or that set up a proxy of their own.
inline void none()
{
    qputenv("http_proxy", QByteArray());
}

} // namespace testproxy
