#include "urldownload.h"

#include "netpolicy.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <memory>

UrlDownload::UrlDownload(QNetworkAccessManager *manager, const QString &address, int chunkSize,
                         QObject *parent)
    : QObject(parent), m_manager(manager), m_address(address), m_chunkSize(effectiveChunkSize(chunkSize)),
      m_silence(new QTimer(this))
{
    m_silence->setSingleShot(true);
    connect(m_silence, &QTimer::timeout, this, &UrlDownload::onSilence);
}

UrlDownload::~UrlDownload()
{
    cancel();
}

int UrlDownload::effectiveChunkSize(int requested)
{
    return requested >= 1024 ? requested : 1024;
}

void UrlDownload::start()
{
    if (m_running)
        return;
    m_running = true;
    const QUrl url(m_address);
    if (!m_manager || !net::isWebAddress(url)) {
        // Nothing to fetch: answer on the next turn of the event loop.
        QTimer::singleShot(0, this, [this] { finish(); });
        return;
    }
    m_reply = m_manager->get(net::pageRequest(url));
    // Our own silence timer rather than the reply's transfer timeout: the
    // bytes that arrived before the silence must stay readable.
    m_silence->start(net::timeLimitMs());
    connect(m_reply, &QNetworkReply::readyRead, this, &UrlDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UrlDownload::onReplyFinished);
}

void UrlDownload::cancel()
{
    m_running = false;
    m_silence->stop();
    net::dropReply(m_reply, this);
}

bool UrlDownload::readContentLength()
{
    if (m_lengthKnownChecked)
        return !m_failed;
    m_lengthKnownChecked = true;
    if (!m_reply || !m_reply->hasRawHeader("Content-Length")) {
        m_contentLength = -1;
        return true;
    }
    bool ok = false;
    const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    if (!ok || length < std::numeric_limits<qint32>::min() || length > std::numeric_limits<qint32>::max()) {
        m_failed = true;
        return false;
    }
    m_contentLength = length;
    if (m_contentLength != -1) {
        m_chunksLeft = m_contentLength > 0 ? (m_contentLength + m_chunkSize - 1) / m_chunkSize : 0;
        if (m_chunksLeft == 0)
            m_bodyDone = true;
    }
    return true;
}

void UrlDownload::readAvailable(bool bodyEnded)
{
    while (m_reply && !m_bodyDone) {
        qint64 wanted = m_chunkSize;
        if (m_contentLength != -1 && m_chunksLeft == 1)
            wanted = m_contentLength - qint64(m_chunkSize) * ((m_contentLength + m_chunkSize - 1) / m_chunkSize - 1);
        const qint64 available = m_reply->isOpen() ? m_reply->bytesAvailable() : 0;
        if (available < wanted && !bodyEnded)
            return; // a blocking read would still be waiting
        const QByteArray chunk = m_reply->read(qMin(wanted, available));
        if (chunk.isEmpty()) {
            m_bodyDone = true;
            return;
        }
        m_readSizes.append(int(chunk.size()));
        if (m_contentLength != -1) {
            if (--m_chunksLeft == 0)
                m_bodyDone = true;
        } else if (chunk.size() != m_chunkSize) {
            m_chunkSize = int(chunk.size()); // never grows again
        }
        AppendBytes(m_result, chunk);
    }
}

void UrlDownload::onSilence()
{
    // Nothing arrived for the whole limit: end with what is there.
    if (readContentLength())
        readAvailable(true);
    finish();
}

void UrlDownload::onReadyRead()
{
    m_silence->start(net::timeLimitMs());
    if (!readContentLength()) {
        finish();
        return;
    }
    readAvailable(false);
}

void UrlDownload::onReplyFinished()
{
    if (readContentLength())
        readAvailable(true);
    finish();
}

void UrlDownload::finish()
{
    if (!m_running)
        return;
    m_running = false;
    m_silence->stop();
    net::dropReply(m_reply, this);
    if (m_failed)
        m_result = QByteArray(2, '\0');
    Q_EMIT finished(m_result);
}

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
