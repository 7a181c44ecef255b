#include "urldownload.h"

#include "fetch.h"
#include "network.h"

#include <QEventLoop>

#include <limits>

namespace {

// The Content-Length the answer announces: -1 when it names none, nothing
// when it cannot be read as a 32-bit number.
std::optional<qint64> contentLength(const net::FetchResult &result)
{
    if (!result.hasHeader("Content-Length"))
        return -1;
    bool ok = false;
    const qint64 length = result.header("Content-Length").trimmed().toLongLong(&ok);
    if (!ok || length < std::numeric_limits<qint32>::min() || length > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return length;
}

net::FetchRequest pageRequest(const QString &address, const net::Limits &limits)
{
    net::FetchRequest request = net::FetchRequest::get(QUrl(address), net::Transfer::Page);
    request.limits = limits;
    return request;
}

} // namespace

UrlDownload::UrlDownload(net::Network *network, const QString &address, int chunkSize, QObject *parent,
                         const net::Limits &limits)
    : QObject(parent), m_fetch(new net::Fetch(pageRequest(address, limits), this, network)),
      m_chunkSize(effectiveChunkSize(chunkSize))
{
    connect(m_fetch, &net::Fetch::finished, this, &UrlDownload::onFinished);
}

UrlDownload::~UrlDownload() = default;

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
    m_fetch->start();
}

void UrlDownload::cancel()
{
    m_fetch->cancel();
}

bool UrlDownload::isRunning() const
{
    return m_fetch->isRunning();
}

void UrlDownload::onFinished(const net::FetchResult &result)
{
    using net::Outcome;
    // A refused or broken reply is no answer: whatever its headers say, it
    // never gives the mark of an unreadable length.
    const bool refused = result.outcome == Outcome::Refused || result.outcome == Outcome::Failed;
    const std::optional<qint64> announced = result.headersRead ? contentLength(result) : qint64(-1);
    QByteArray bytes;
    if (!announced && !refused) {
        bytes = QByteArray(2, '\0');
    } else if (result.answered() || refused || (result.outcome == Outcome::TimedOut && result.silent)) {
        // What arrived is the result, also after a silence or a break.
        m_readSizes = readPlan(announced.value_or(-1), m_chunkSize, result.bytes.size());
        qint64 taken = 0;
        for (const int read : std::as_const(m_readSizes))
            taken += read;
        bytes = result.bytes.left(taken);
    }
    Q_EMIT finished(bytes);
}

// ---- Waiting form

QByteArray GetUrlBytes(const QString &address, int chunkSize)
{
    UrlDownload download(nullptr, address, chunkSize);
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
