#include "picturedownload.h"

#include "net/fetch.h"

#include <QDir>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// The reply keeps at most this much unread; the rest waits in the socket.
constexpr qint64 kReadBufferBytes = 256 * 1024;

} // namespace

PictureDownload::PictureDownload(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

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

    net::FetchRequest request = net::FetchRequest::get(url, net::Transfer::Picture);
    request.sink = m_file.get();
    request.readBufferBytes = kReadBufferBytes;
    m_fetch = new net::Fetch(std::move(request), this);
    connect(m_fetch, &net::Fetch::finished, this, &PictureDownload::onFinished);
    m_fetch->start();
}

void PictureDownload::cancel()
{
    m_running = false;
    if (m_fetch) {
        m_fetch->cancel();
        m_fetch->deleteLater();
        m_fetch = nullptr;
    }
    m_file.reset();
}

void PictureDownload::onFinished(const net::FetchResult &result)
{
    // An error status is a failure too.
    end(result.answered() && result.status < 400 && m_file->flush());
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
