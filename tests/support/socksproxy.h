#pragma once

#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A small SOCKS5 proxy on 127.0.0.1 for tests. It accepts clients without a
// login, records the host each CONNECT names, and joins every connection to
// one local port (a TestServer), whatever host and port were asked for.
class SocksProxy : public QObject
{
    Q_OBJECT

public:
    explicit SocksProxy(quint16 targetPort, QObject *parent = nullptr);
    ~SocksProxy() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // "host:port" of every CONNECT, in order.
    QStringList connects() const { return m_connects; }

private:
    struct Tunnel;
    void onNewConnection();
    void onClientData(Tunnel *tunnel);
    void close(Tunnel *tunnel);

    QTcpServer m_server;
    quint16 m_targetPort;
    QStringList m_connects;
    QList<Tunnel *> m_tunnels;
};
