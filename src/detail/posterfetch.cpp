#include "posterfetch.h"

#include "net/netpolicy.h"
#include "net/transferclock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

PosterFetch::PosterFetch(QObject *parent)
    : QObject(parent), m_manager(net::makeManager(this)), m_clock(new TransferClock(this))
{
    connect(m_clock, &TransferClock::silent, this, [this] { finish({}); });
    connect(m_clock, &TransferClock::overdue, this, [this] { finish({}); });
}

PosterFetch::~PosterFetch()
{
    dropReply();
}

void PosterFetch::fetch(const QString &address)
{
    cancel();
    m_running = true;
    m_address = address;
    const QUrl url(address);
    if (!net::isWebAddress(url)) {
        const quint64 fetch = m_fetch;
        QTimer::singleShot(0, this, [this, fetch] {
            if (fetch == m_fetch)
                finish({});
        });
        return;
    }

    m_limits = net::limits(net::Transfer::Picture);
    m_reply = m_manager->get(net::makeRequest(url, net::Agent::Fixed));
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PosterFetch::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &PosterFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PosterFetch::onFinished);
    m_clock->start(m_limits);
}

void PosterFetch::cancel()
{
    ++m_fetch;
    m_running = false;
    m_clock->stop();
    dropReply();
    m_body.clear();
    m_address.clear();
}

void PosterFetch::dropReply()
{
    net::dropReply(m_reply, this);
}

void PosterFetch::onMetaData()
{
    if (!m_reply)
        return;
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && !m_limits.allowsBytes(length))
        finish({});
}

void PosterFetch::onReadyRead()
{
    if (!m_reply)
        return;
    m_clock->bytesArrived();
    if (!m_limits.allowsBytes(m_body.size() + m_reply->bytesAvailable())) {
        finish({});
        return;
    }
    m_body += m_reply->readAll();
}

void PosterFetch::onFinished()
{
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = m_reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (ok && !m_limits.allowsBytes(m_body.size() + m_reply->bytesAvailable()))
        ok = false;
    if (ok)
        m_body += m_reply->readAll();
    finish(ok ? m_body : QByteArray());
}

void PosterFetch::finish(const QByteArray &bytes)
{
    if (!m_running)
        return;
    const QString address = m_address;
    const QByteArray result = bytes; // may be m_body, which cancel() clears
    cancel();
    // Last: a receiver may destroy this object.
    Q_EMIT fetched(address, result);
}
