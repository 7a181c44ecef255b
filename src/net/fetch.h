#pragma once

#include "netpolicy.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

class QIODevice;
class QNetworkReply;
class TransferClock;

namespace net {

class Network;

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// What to fetch and how.
struct FetchRequest
{
    QUrl url;
    QByteArray body; // posted when `isPost`; else a GET
    bool isPost = false;
    Headers headers; // sent in this order, after the agent
    Agent agent = Agent::Fixed;
    Transfer transfer = Transfer::Page; // the limits kept to
    std::optional<Limits> limits;       // other limits than those of `transfer`
    // Where the body goes: kept in FetchResult::bytes when null, else written
    // to this open device as it arrives (the caller keeps it).
    QIODevice *sink = nullptr;
    // The most the reply buffers unread when the body goes to `sink`.
    qint64 readBufferBytes = 0;

    static FetchRequest get(const QUrl &url, Transfer transfer, Agent agent = Agent::Fixed);
    static FetchRequest post(const QUrl &url, const QByteArray &body, Transfer transfer, Agent agent = Agent::Fixed);
};

enum class Outcome {
    Answered, // the server answered and its body arrived whole, whatever its status
    TimedOut, // silence or total time passed a limit
    Refused,  // no answer: no connection, a broken transfer, a refused redirect
    TooLarge, // the body passed the byte cap
    Failed,   // nothing to fetch, or the body could not be stored
};

struct FetchResult
{
    Outcome outcome = Outcome::Failed;
    QString reason;      // what went wrong, for people; empty when answered
    QByteArray bytes;    // what arrived (with no sink), also after a failure
    qint64 received = 0; // body bytes received
    int status = 0;      // the HTTP status; 0 when none came
    bool headersRead = false;
    Headers headers;      // the answer's header lines as they came
    bool silent = false;  // TimedOut by a silence, not by the total time
    QUrl url;             // where the answer came from, after redirects
    int networkError = 0; // the reply's QNetworkReply::NetworkError as it ended; 0 for none

    bool answered() const { return outcome == Outcome::Answered; }
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// One request, from its start to one finished(FetchResult). It keeps to its
// limits with its own clock, so that what arrived before a silence stays at
// hand. A reply that ends with an error other than an error status is never
// an answer, whatever its headers say.
class Fetch : public QObject
{
    Q_OBJECT

public:
    // `network` null: the process's own (Network::shared()).
    explicit Fetch(FetchRequest request, QObject *parent = nullptr, Network *network = nullptr);
    ~Fetch() override;

    // Starts the request; finished() follows later, never from inside start().
    void start();
    // Stops it; finished() is not emitted after this.
    void cancel();
    bool isRunning() const { return m_running; }
    const FetchRequest &request() const { return m_request; }

Q_SIGNALS:
    void finished(const net::FetchResult &result);

private:
    void onMetaData();
    void onReadyRead();
    void onReplyFinished();
    bool take();
    void end(Outcome outcome, const QString &reason);

    FetchRequest m_request;
    Network *m_network;
    QPointer<QNetworkReply> m_reply;
    TransferClock *m_clock;
    Limits m_limits;
    FetchResult m_result;
    bool m_running = false;
};

} // namespace net
