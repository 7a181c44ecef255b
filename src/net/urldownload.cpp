#include "urldownload.h"

#include "netpolicy.h"
#include "transferclock.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <memory>

namespace {

// Whether the reply ended without an answer to hand on: the connection, the
// proxy or the redirects failed. An answer with an error status is still an
// answer, and a connection closed part way keeps what arrived.
bool endedWithoutAnswer(const QNetworkReply &reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    return reply.isFinished() && error != QNetworkReply::NoError && error != QNetworkReply::RemoteHostClosedError
           && error < QNetworkReply::ContentAccessDenied;
}

} // namespace

UrlDownload::UrlDownload(QNetworkAccessManager *manager, const QString &address, int chunkSize, QObject *parent,
                         const net::Limits &limits)
    : QObject(parent), m_manager(manager), m_address(address), m_chunkSize(effectiveChunkSize(chunkSize)),
      m_limits(limits), m_clock(new TransferClock(this))
{
    connect(m_clock, &TransferClock::silent, this, [this] { end(false); });
    connect(m_clock, &TransferClock::overdue, this, [this] { end(true); });
}

UrlDownload::~UrlDownload()
{
    cancel();
}

int UrlDownload::effectiveChunkSize(int requested)
{
    return requested >= 1024 ? requested : 1024;
}

QList<int> UrlDownload::readPlan(qint64 contentLength, int chunkSize, qint64 delivered)
{
    const int chunk = effectiveChunkSize(chunkSize);
    qint64 left = contentLength >= 0 ? qMin(contentLength, delivered) : delivered;
    QList<int> reads;
    while (left > 0) {
        const int read = int(qMin<qint64>(chunk, left));
        reads.append(read);
        left -= read;
    }
    return reads;
}

void UrlDownload::start()
{
    if (m_running)
        return;
    m_running = true;
    const QUrl url(m_address);
    if (!m_manager || !net::isWebAddress(url)) {
        // Nothing to fetch: answer on the next turn of the event loop.
        QTimer::singleShot(0, this, [this] { end(false); });
        return;
    }
    m_reply = m_manager->get(net::makeRequest(url, net::Agent::Fixed));
    // Our own clock rather than the reply's transfer timeout: the bytes that
    // arrived before a silence must stay readable.
    m_clock->start(m_limits);
    connect(m_reply, &QNetworkReply::readyRead, this, &UrlDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UrlDownload::onReplyFinished);
}

void UrlDownload::cancel()
{
    m_running = false;
    m_clock->stop();
    net::dropReply(m_reply, this);
}

bool UrlDownload::readContentLength()
{
    if (m_lengthChecked)
        return !m_badLength;
    m_lengthChecked = true;
    if (!m_reply || !m_reply->hasRawHeader("Content-Length"))
        return true;
    bool ok = false;
    const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    if (!ok || length < std::numeric_limits<qint32>::min() || length > std::numeric_limits<qint32>::max()) {
        m_badLength = true;
        return false;
    }
    m_contentLength = length;
    return true;
}

// Moves what arrived into the result; false once the body passes its cap.
bool UrlDownload::takeAvailable()
{
    if (!m_reply || !m_reply->isOpen())
        return true;
    if (m_contentLength >= 0 && !m_limits.allowsBytes(m_contentLength))
        return false;
    if (!m_limits.allowsBytes(m_received.size() + m_reply->bytesAvailable()))
        return false;
    m_received += m_reply->readAll();
    return true;
}

void UrlDownload::onReadyRead()
{
    m_clock->bytesArrived();
    if (!readContentLength()) {
        end(false);
        return;
    }
    if (!takeAvailable())
        end(true);
}

void UrlDownload::onReplyFinished()
{
    end(false);
}

void UrlDownload::end(bool failed)
{
    if (!m_running)
        return;
    m_running = false;
    m_clock->stop();
    // A reply that failed is a failure whatever its headers say (the last
    // answer of a redirect loop may carry any length).
    if (!failed && m_reply && endedWithoutAnswer(*m_reply))
        failed = true;
    // What arrived so far is the result, also after a silence.
    if (!failed && m_reply && readContentLength() && !takeAvailable())
        failed = true;
    net::dropReply(m_reply, this);
    QByteArray result;
    if (failed) {
        // Nothing: not even the marker of a length that cannot be read.
    } else if (m_badLength) {
        result = QByteArray(2, '\0');
    } else {
        m_readSizes = readPlan(m_contentLength, m_chunkSize, m_received.size());
        qint64 taken = 0;
        for (const int read : std::as_const(m_readSizes))
            taken += read;
        result = m_received.left(taken);
    }
    m_received.clear();
    Q_EMIT finished(result);
}

// ---- Waiting form

QByteArray GetUrlBytes(const QString &address, int chunkSize)
{
    const std::unique_ptr<QNetworkAccessManager> manager(net::makeManager(nullptr));
    UrlDownload download(manager.get(), address, chunkSize);
    QByteArray result;
    QEventLoop loop;
    QObject::connect(&download, &UrlDownload::finished, &loop, [&](const QByteArray &bytes) {
        result = bytes;
        loop.quit();
    });
    download.start();
    loop.exec();
    return result;
}
