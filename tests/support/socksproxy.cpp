#include "socksproxy.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <utility>

// State for one client: stage moves from Greeting to Request to Open, and buffer keeps bytes that
// arrived before the stage that consumes them.
struct SocksProxy::Tunnel
{
    QTcpSocket *client = nullptr;
    QTcpSocket *upstream = nullptr;
    QByteArray buffer;
    enum class Stage { Greeting, Request, Open } stage = Stage::Greeting;
};

SocksProxy::SocksProxy(quint16 targetPort, QObject *parent) : QObject(parent), m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SocksProxy::onNewConnection);
}

SocksProxy::~SocksProxy()
{
    // Iterates over a copy because close() removes each Tunnel from m_tunnels.
    const QList<Tunnel *> tunnels = m_tunnels;
    for (Tunnel *tunnel : tunnels)
        close(tunnel);
}

bool SocksProxy::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

void SocksProxy::onNewConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *tunnel = new Tunnel;
        tunnel->client = client;
        m_tunnels.append(tunnel);
        // The lambdas hold the raw Tunnel pointer; close() disconnects the sockets from this
        // before deleting the Tunnel, so they stop firing.
        connect(client, &QTcpSocket::readyRead, this, [this, tunnel] { onClientData(tunnel); });
        connect(client, &QTcpSocket::disconnected, this, [this, tunnel] { close(tunnel); });
    }
}

void SocksProxy::onClientData(Tunnel *tunnel)
{
    tunnel->buffer += tunnel->client->readAll();
    QByteArray &in = tunnel->buffer;
    if (tunnel->stage == Tunnel::Stage::Greeting) {
        // in[1] is the count of method bytes that follow, so "05 01 00" needs 3 bytes; shorter
        // input waits for the next read.
        if (in.size() < 2 || in.size() < 2 + quint8(in[1]))
            return;
        if (in[0] != 5) {
            close(tunnel);
            return;
        }
        // Drops only the greeting; any request bytes sent with it are parsed below in the same
        // call.
        in.remove(0, 2 + quint8(in[1]));
        tunnel->client->write(QByteArray::fromHex("0500")); // version 5, no login
        tunnel->stage = Tunnel::Stage::Request;
    }
    if (tunnel->stage == Tunnel::Stage::Request) {
        // Five bytes are enough to read the address type at in[3] and a host name's length at
        // in[4].
        if (in.size() < 5)
            return;
        QString host;
        qsizetype addressEnd = 0;
        switch (quint8(in[3])) {
        case 1: // IPv4
            addressEnd = 4 + 4;
            if (in.size() >= addressEnd)
                host = QHostAddress(qFromBigEndian<quint32>(in.constData() + 4)).toString();
            break;
        case 3: // host name
            // For "localhost" (9 bytes) addressEnd is 14, the port is bytes 14 and 15, and the
            // whole request is 16 bytes.
            addressEnd = 5 + quint8(in[4]);
            host = QString::fromLatin1(in.mid(5, quint8(in[4])));
            break;
        default:
            close(tunnel);
            return;
        }
        // A partial request stays in the buffer and is parsed again from its start on the next
        // read.
        if (in.size() < addressEnd + 2)
            return;
        const quint16 port = qFromBigEndian<quint16>(in.constData() + addressEnd);
        m_connects.append(host + u':' + QString::number(port));
        in.remove(0, addressEnd + 2);

        tunnel->upstream = new QTcpSocket(this);
        connect(tunnel->upstream, &QTcpSocket::connected, this, [tunnel] {
            // The success reply is sent only once the upstream connection exists; bytes the client
            // sent early are then forwarded.
            tunnel->client->write(QByteArray::fromHex("05000001000000000000"));
            tunnel->stage = Tunnel::Stage::Open;
            if (!tunnel->buffer.isEmpty())
                tunnel->upstream->write(std::exchange(tunnel->buffer, {}));
        });
        connect(tunnel->upstream, &QTcpSocket::readyRead, this,
                [tunnel] { tunnel->client->write(tunnel->upstream->readAll()); });
        connect(tunnel->upstream, &QTcpSocket::disconnected, this, [this, tunnel] { close(tunnel); });
        tunnel->upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
        return;
    }
    if (tunnel->stage == Tunnel::Stage::Open && !in.isEmpty())
        tunnel->upstream->write(std::exchange(in, {}));
}

void SocksProxy::close(Tunnel *tunnel)
{
    // removeOne() fails for a Tunnel already closed, which happens when both sockets report a
    // disconnect.
    if (!m_tunnels.removeOne(tunnel))
        return;
    for (QTcpSocket *socket : {tunnel->client, tunnel->upstream}) {
        if (!socket)
            continue;
        // Disconnecting from this first keeps disconnectFromHost() from re-entering close()
        // through the disconnected signal; deleteLater() is used because this may run inside that
        // socket's own signal.
        socket->disconnect(this);
        socket->disconnectFromHost();
        socket->deleteLater();
    }
    delete tunnel;
}
