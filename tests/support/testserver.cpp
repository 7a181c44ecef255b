/*
 * Serves HTTP/1.1 on 127.0.0.1. Each accepted socket gets a read buffer in m_buffers, and
 * onReadyRead() waits for a full head and body before recording the request. respond() then picks
 * an answer: a canned response for the lower-cased host and path, then one for any host, then the
 * handler, and otherwise a 404. send() writes the answer and ends the connection, possibly after a
 * delay, in drips, cut short or with a reset. m_buffers also serves as the set of live sockets,
 * and each deferred step checks it because the disconnected handler removes a socket together with
 * its held answers.
 */
#include "testserver.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

#include <sys/socket.h>

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &pair : headers)
        names.append(pair.first);
    return names;
}

TestResponse TestResponse::html(const QByteArray &body, int status)
{
    TestResponse r;
    r.status = status;
    // Any status other than 200 gets the reason text "Status".
    r.reason = status == 200 ? QByteArray("OK") : QByteArray("Status");
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    r.body = body;
    return r;
}

TestResponse TestResponse::redirect(const QByteArray &location, int status)
{
    TestResponse r;
    r.status = status;
    r.reason = "Found";
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

TestServer::TestServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestServer::onNewConnection);
}

TestServer::~TestServer()
{
    // The sockets have no parent, so they are deleted here; disconnecting from this first keeps
    // the disconnected handler from touching m_buffers or scheduling a second deletion.
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool TestServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

quint16 TestServer::port() const
{
    return m_server.serverPort();
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

static QString keyOf(const QString &host, const QByteArray &path)
{
    // Only the host is lower-cased, so "Example.com" and "example.com" share a key while paths
    // stay case-sensitive; an empty host gives the any-host key, such as "|/a".
    return host.toLower() + QLatin1Char('|') + QString::fromLatin1(path);
}

void TestServer::setResponse(const QString &host, const QByteArray &path, const TestResponse &response)
{
    m_responses.insert(keyOf(host, path), response);
}

void TestServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void TestServer::clearResponses()
{
    m_responses.clear();
    // Also drops the handler, so unmatched requests get the 404 afterwards.
    m_handler = nullptr;
}

int TestServer::openConnections() const
{
    return int(m_buffers.size());
}

int TestServer::heldCount() const
{
    int count = 0;
    for (const auto &[socket, response] : m_held)
        count += m_buffers.contains(socket) ? 1 : 0;
    return count;
}

void TestServer::releaseHeld(int count)
{
    // With -1 the count never reaches zero, so every held answer is sent. A positive count drops
    // only when an answer is sent, so releaseHeld(2) with the first client gone answers the second
    // and the third.
    while (!m_held.isEmpty() && count != 0) {
        auto [socket, response] = m_held.takeFirst();
        if (!m_buffers.contains(socket))
            continue; // the client went away meanwhile
        send(socket, response);
        if (count > 0)
            --count;
    }
}

void TestServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Detached from the QTcpServer so this class alone decides when the socket is deleted.
        socket->setParent(nullptr);
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_held.removeIf([socket](const auto &held) { return held.first == socket; });
            socket->deleteLater();
        });
    }
}

void TestServer::onReadyRead(QTcpSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());
    QByteArray &buffer = *it;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // The lines still end in '\r'; each part is trimmed below.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    RecordedRequest request;
    // "GET /a HTTP/1.1" gives method "GET" and target "/a".
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // With the blank line at offset 40 and a Content-Length of 10, this needs 54 bytes before the
    // request is handled.
    if (buffer.size() < headEnd + 4 + contentLength)
        return; // the body is still arriving
    request.body = buffer.mid(headEnd + 4, contentLength);
    // Bytes past this request are discarded too.
    buffer.clear();

    if (request.target.startsWith("http://") || request.target.startsWith("https://")) {
        const QUrl url(QString::fromLatin1(request.target));
        request.host = url.host();
        QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
        if (path.isEmpty())
            path = "/";
        if (url.hasQuery())
            path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        request.path = path;
    } else {
        QByteArray host = request.header("Host");
        // "x.example:8080" becomes "x.example", while a bracketed IPv6 host without a port, such
        // as "[::1]", is left whole.
        const qsizetype colon = host.lastIndexOf(':');
        if (colon > 0 && !host.endsWith(']'))
            host.truncate(colon);
        request.host = QString::fromLatin1(host);
        request.path = request.target;
    }
    m_requests.append(request);
    // A directly connected slot runs before respond(), so it can still set the answer for this
    // request.
    Q_EMIT requestReceived(request);
    respond(socket, request);
}

void TestServer::respond(QTcpSocket *socket, const RecordedRequest &request)
{
    TestResponse response;
    auto exact = m_responses.constFind(keyOf(request.host, request.path));
    auto any = m_responses.constFind(keyOf(QString(), request.path));
    if (exact != m_responses.cend())
        response = *exact;
    else if (any != m_responses.cend())
        response = *any;
    else if (m_handler)
        response = m_handler(request);
    else
        response = TestResponse::html("not found", 404);

    // The connection stays open and unanswered until the client closes it.
    if (response.neverAnswer)
        return;
    if (response.held) {
        m_held.append({socket, response});
        return;
    }
    if (response.delayMs > 0) {
        // Both the QPointer and the m_buffers check are needed: the socket may be deleted or
        // disconnected before the timer fires.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response] {
            if (guard && m_buffers.contains(guard.data()))
                send(guard.data(), response);
        });
        return;
    }
    send(socket, response);
}

void TestServer::send(QTcpSocket *socket, const TestResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Length::Omit sends no Content-Length at all, leaving the closed connection to mark the end
    // of the body.
    if (response.length == TestResponse::Length::Auto)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    else if (response.length == TestResponse::Length::Custom)
        head += "Content-Length: " + response.customLength + "\r\n";
    head += "Connection: close\r\n\r\n";

    QByteArray body = response.body;
    // A 100-byte body with closeAfter 40 sends 40 bytes. When closeAfter is at least the body
    // size, cut is false, the whole body goes out, and resetAfter has no effect.
    const bool cut = response.closeAfter >= 0 && response.closeAfter < body.size();
    if (cut)
        body.truncate(response.closeAfter);

    // Captured by value so it can run later from the drip timer; by then the socket may have gone,
    // hence the m_buffers check.
    auto finishWith = [this, socket, cut, reset = response.resetAfter] {
        if (!m_buffers.contains(socket))
            return;
        if (cut && reset) {
            // Closing with a zero linger time makes the system send a reset
            // (RST) rather than an orderly end of the stream.
            const linger now{1, 0};
            if (socket->socketDescriptor() >= 0)
                setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket->abort();
        } else
            socket->disconnectFromHost();
    };

    socket->write(head);
    if (response.dripMs <= 0 || body.isEmpty()) {
        socket->write(body);
        socket->flush();
        finishWith();
        return;
    }
    // Send the body piece by piece on a timer.
    auto offset = std::make_shared<qsizetype>(0);
    // Parented to the socket, and the socket is the connection context, so the timer and its slot
    // end with the socket.
    auto *timer = new QTimer(socket);
    // A 10-byte body with dripBytes 4 goes out as 4, 4 and 2 bytes on three ticks; a dripBytes of
    // zero or less becomes 1.
    const int step = qMax(1, response.dripBytes);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, offset, step, finishWith] {
        socket->write(body.mid(*offset, step));
        socket->flush();
        *offset += step;
        if (*offset >= body.size()) {
            timer->stop();
            finishWith();
        }
    });
    timer->start(response.dripMs);
}
