#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target;                            // as on the request line: a path, or an absolute URI (proxy form)
    QString host;                                 // from an absolute URI, else from the Host header, without port
    QByteArray path;                              // path and query
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received
    QByteArray body;

    QByteArray header(const QByteArray &name) const; // first match, any case; empty when absent
    bool hasHeader(const QByteArray &name) const;
    QList<QByteArray> headerNames() const;
};

// A canned answer and the ways it may misbehave.
struct TestResponse
{
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers; // sent after the status line, in order
    QByteArray body;

    enum class Length { Auto, Omit, Custom };
    Length length = Length::Auto;
    QByteArray customLength; // the Content-Length text sent with Length::Custom

    int delayMs = 0;           // wait before sending anything
    bool neverAnswer = false;  // accept and read, but never answer
    bool held = false;         // kept until releaseHeld(), then answered as given
    qsizetype closeAfter = -1; // close the connection after this many body bytes
    bool resetAfter = false;   // with closeAfter: reset the connection (RST) instead of closing it
    int dripMs = 0;            // send the body in pieces of dripBytes, one every dripMs
    int dripBytes = 1;

    static TestResponse html(const QByteArray &body, int status = 200);
    static TestResponse redirect(const QByteArray &location, int status = 302);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests. It serves canned answers by
// host and path, also for absolute-URI requests as a proxy receives them, so
// pointing http_proxy at it sends the program's fixed addresses here. Every
// answer closes its connection.
class TestServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<TestResponse(const RecordedRequest &)>;

    explicit TestServer(QObject *parent = nullptr);
    ~TestServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    // `host` empty matches any host. `path` includes the query.
    void setResponse(const QString &host, const QByteArray &path, const TestResponse &response);
    void setResponse(const QByteArray &path, const TestResponse &response) { setResponse({}, path, response); }
    // Asked when no canned answer matches.
    void setHandler(Handler handler);
    void clearResponses();

    QList<RecordedRequest> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    int openConnections() const;
    // Requests answered with a held response that are still waiting, and
    // answering the first `count` of them (all when -1) in arrival order.
    int heldCount() const;
    void releaseHeld(int count = -1);

Q_SIGNALS:
    void requestReceived(const RecordedRequest &request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const RecordedRequest &request);
    void send(QTcpSocket *socket, const TestResponse &response);

    QTcpServer m_server;
    QHash<QString, TestResponse> m_responses;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QTcpSocket *, TestResponse>> m_held;
};
