/*
 * Runs one network request from start to a single finished(FetchResult). start picks the limits,
 * sends a GET or POST through the network's manager and starts a TransferClock. Each readyRead
 * calls take, which checks the byte cap and moves the arrived bytes into the result or into the
 * sink. The reply's end, the clock's silent or overdue signal, a Content-Length that fails the
 * limits, and a failed write all go through end. end copies the status and headers, drops the
 * reply and emits once. The handlers check m_running or go through end, so signals that arrive
 * after end or cancel do nothing.
 */
#include "fetch.h"

#include "network.h"
#include "transferclock.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace net {

FetchRequest FetchRequest::get(const QUrl &url, Transfer transfer, Agent agent)
{
    FetchRequest request;
    request.url = url;
    request.agent = agent;
    request.transfer = transfer;
    return request;
}

FetchRequest FetchRequest::post(const QUrl &url, const QByteArray &body, Transfer transfer, Agent agent)
{
    // A post is a get with a body, so both carry the same transfer kind and agent.
    FetchRequest request = get(url, transfer, agent);
    request.body = body;
    request.isPost = true;
    return request;
}

QByteArray FetchResult::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FetchResult::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

Fetch::Fetch(FetchRequest request, QObject *parent, Network *network)
    : QObject(parent), m_request(std::move(request)), m_network(network ? network : Network::shared()),
      m_clock(new TransferClock(this))
{
    connect(m_clock, &TransferClock::silent, this, [this] {
        // take runs before ending, so bytes that were buffered but not yet read still reach the
        // result; if take itself ended the fetch (too large, or a failed write), that outcome
        // stands.
        m_result.silent = true;
        if (!take())
            return;
        // With a 30000 ms silence limit the reason reads "No byte arrived for 30 s."
        end(Outcome::TimedOut, u"No byte arrived for %1 s."_s.arg(m_limits.silenceMs / 1000.0));
    });
    connect(m_clock, &TransferClock::overdue, this,
            [this] { end(Outcome::TimedOut, u"The answer took longer than %1 s."_s.arg(m_limits.totalMs / 1000.0)); });
}

Fetch::~Fetch()
{
    cancel();
}

void Fetch::start()
{
    // A second start while one is running is ignored instead of sending a second request.
    if (m_running)
        return;
    m_running = true;
    m_result = {};
    // The per-kind limits are read now, so a ScopedLimits in force at start applies to the whole
    // fetch.
    m_limits = m_request.limits.value_or(limits(m_request.transfer));
    if (!isWebAddress(m_request.url)) {
        // Nothing to fetch: answered on the next turn of the event loop.
        QTimer::singleShot(0, this, [this] {
            if (m_running && !m_reply)
                end(Outcome::Failed, u"Not a web address."_s);
        });
        return;
    }
    const QNetworkRequest request = makeRequest(m_request.url, m_request.agent, m_request.headers);
    QNetworkAccessManager *manager = m_network->manager();
    m_reply = m_request.isPost ? manager->post(request, m_request.body) : manager->get(request);
    // The read buffer is capped only when bytes go to a sink; without a sink take drains the reply
    // on every readyRead.
    if (m_request.sink && m_request.readBufferBytes > 0)
        m_reply->setReadBufferSize(m_request.readBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &Fetch::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &Fetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Fetch::onReplyFinished);
    m_clock->start(m_limits);
}

void Fetch::cancel()
{
    m_running = false;
    m_clock->stop();
    dropReply(m_reply, this);
}

void Fetch::onMetaData()
{
    if (!m_running || !m_reply)
        return;
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // An announced length that fails the limits ends the fetch before any body is read; an unknown
    // length is checked by take as the bytes arrive.
    if (known && !m_limits.allowsBytes(length))
        end(Outcome::TooLarge, u"The answer is larger than %1 bytes."_s.arg(m_limits.maxBytes));
}

void Fetch::onReadyRead()
{
    if (!m_running || !m_reply)
        return;
    m_clock->bytesArrived();
    take();
}

// Moves what arrived to its place; false once the call ended the fetch.
bool Fetch::take()
{
    if (!m_reply || !m_reply->isOpen())
        return true;
    // The cap is checked on the total including what is still buffered, so bytes over the limit
    // are never appended.
    if (!m_limits.allowsBytes(m_result.received + m_reply->bytesAvailable())) {
        end(Outcome::TooLarge, u"The answer is larger than %1 bytes."_s.arg(m_limits.maxBytes));
        return false;
    }
    if (!m_request.sink) {
        const QByteArray chunk = m_reply->readAll();
        m_result.received += chunk.size();
        m_result.bytes += chunk;
        return true;
    }
    // With readBufferBytes 0 the sink is fed in 64 KiB pieces; a short write ends the fetch as
    // Failed, with `received` already counting that piece.
    const qint64 piece = m_request.readBufferBytes > 0 ? m_request.readBufferBytes : qint64(64 * 1024);
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(piece);
        if (chunk.isEmpty())
            break;
        m_result.received += chunk.size();
        if (m_request.sink->write(chunk) != chunk.size()) {
            end(Outcome::Failed, u"The answer could not be stored: %1"_s.arg(m_request.sink->errorString()));
            return false;
        }
    }
    return true;
}

void Fetch::onReplyFinished()
{
    if (!m_running || !m_reply)
        return;
    // The error comes first: a reply that broke off or was refused is no
    // answer, whatever its status line and headers say.
    if (!answeredWhole(*m_reply)) {
        // The reason is read before take, because take may end the fetch and clear m_reply.
        const QString reason = m_reply->errorString();
        if (take())
            end(Outcome::Refused, reason);
        return;
    }
    if (take())
        end(Outcome::Answered, {});
}

void Fetch::end(Outcome outcome, const QString &reason)
{
    if (!m_running)
        return;
    m_clock->stop();
    // Status, headers and error are copied here because the cancel below drops the reply and sets
    // m_running false, which also blocks a second emission.
    m_result.url = m_reply ? m_reply->url() : m_request.url;
    if (m_reply) {
        m_result.networkError = int(m_reply->error());
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_result.headersRead = status.isValid();
        m_result.status = status.toInt();
        if (m_result.headersRead)
            m_result.headers = m_reply->rawHeaderPairs();
    }
    cancel();
    FetchResult result = std::move(m_result);
    m_result = {};
    result.outcome = outcome;
    result.reason = reason;
    // silent may have been set by the silence handler before take ended the fetch as TooLarge; it
    // stays only on a timeout.
    if (outcome != Outcome::TimedOut)
        result.silent = false;
    // Last: a receiver may destroy this object.
    Q_EMIT finished(result);
}

} // namespace net
