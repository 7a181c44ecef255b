#include "picturedownload.h"

#include "net/netpolicy.h"
#include "net/transferclock.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// The reply keeps at most this much unread; the rest waits in the socket.
constexpr qint64 kReadBufferBytes = 256 * 1024;

} // namespace

PictureDownload::PictureDownload(const QString &name, QObject *parent)
    : QObject(parent), m_name(name), m_manager(net::makeManager(this)), m_clock(new TransferClock(this))
{
    connect(m_clock, &TransferClock::silent, this, [this] { end(false); });
    connect(m_clock, &TransferClock::overdue, this, [this] { end(false); });
}

PictureDownload::~PictureDownload()
{
    cancel();
}

void PictureDownload::start(const QString &address)
{
    cancel();
    m_done.reset();
    m_running = true;
    const quint64 run = ++m_run;
    m_written = 0;

    const QUrl url(address);
    m_file = std::make_unique<QTemporaryFile>(QDir::tempPath() + u"/morlavi-picture-XXXXXX"_s);
    if (!net::isWebAddress(url) || !m_file->open()) {
        // Nothing to fetch: a failure, answered on the next turn of the event loop.
        QTimer::singleShot(0, this, [this, run] {
            if (m_running && run == m_run)
                end(false);
        });
        return;
    }

    m_limits = net::limits(net::Transfer::Picture);
    m_reply = m_manager->get(net::makeRequest(url, net::Agent::Fixed));
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &PictureDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PictureDownload::onReplyFinished);
    m_clock->start(m_limits);
}

void PictureDownload::cancel()
{
    m_running = false;
    m_clock->stop();
    net::dropReply(m_reply, this);
    m_file.reset();
}

bool PictureDownload::storeAvailable()
{
    bool knownLength = false;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&knownLength);
    if (knownLength && !m_limits.allowsBytes(announced))
        return false;
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(kReadBufferBytes);
        if (chunk.isEmpty())
            break;
        m_written += chunk.size();
        if (!m_limits.allowsBytes(m_written) || m_file->write(chunk) != chunk.size())
            return false;
    }
    return true;
}

void PictureDownload::onReadyRead()
{
    m_clock->bytesArrived();
    if (!storeAvailable())
        end(false);
}

void PictureDownload::onReplyFinished()
{
    const bool ok = m_reply->error() == QNetworkReply::NoError && storeAvailable() && m_file->flush();
    end(ok);
}

void PictureDownload::end(bool ok)
{
    std::unique_ptr<QTemporaryFile> file = std::move(m_file);
    cancel();
    if (ok) {
        file->close();
        m_done = std::move(file);
    }
    Q_EMIT finished(ok);
}
