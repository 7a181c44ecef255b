#include "playlistfetch.h"

#include "net/netpolicy.h"
#include "net/transferclock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

PlaylistFetch::PlaylistFetch(QNetworkAccessManager *manager, const QUrl &address, QObject *parent)
    : QObject(parent), m_manager(manager), m_address(address), m_clock(new TransferClock(this))
{
    connect(m_clock, &TransferClock::silent, this, [this] { fail(u"源站超过 30 秒没有回应"_s); });
    connect(m_clock, &TransferClock::overdue, this, [this] { fail(u"源站在限定时间内没有传完播放列表"_s); });
}

PlaylistFetch::~PlaylistFetch()
{
    cancel();
}

void PlaylistFetch::start()
{
    if (!m_manager || !net::isWebAddress(m_address)) {
        QTimer::singleShot(0, this, [this] { fail(u"不是可以获取的网址"_s); });
        return;
    }
    m_reply = m_manager->get(net::makeRequest(m_address, net::Agent::Fixed));
    m_clock->start(net::limits(net::Transfer::Playlist));
    connect(m_reply, &QNetworkReply::readyRead, this, &PlaylistFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PlaylistFetch::onFinished);
}

void PlaylistFetch::cancel()
{
    m_done = true;
    m_clock->stop();
    net::dropReply(m_reply, this);
}

void PlaylistFetch::onReadyRead()
{
    if (m_done || !m_reply)
        return;
    m_clock->bytesArrived();
    m_body += m_reply->readAll();
    if (!net::limits(net::Transfer::Playlist).allowsBytes(m_body.size()))
        fail(u"播放列表超过 8 MB"_s);
}

void PlaylistFetch::onFinished()
{
    if (m_done || !m_reply)
        return;
    m_body += m_reply->readAll();
    if (!net::limits(net::Transfer::Playlist).allowsBytes(m_body.size())) {
        fail(u"播放列表超过 8 MB"_s);
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!net::answeredWhole(*m_reply)) {
        fail(m_reply->errorString());
        return;
    }
    if (status >= 400) {
        fail(u"源站回答 "_s + QString::number(status));
        return;
    }
    PlaylistAnswer answer;
    answer.answered = true;
    answer.body = m_body;
    answer.address = m_reply->url();
    answer.contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    m_done = true;
    m_clock->stop();
    net::dropReply(m_reply, this);
    m_body.clear();
    Q_EMIT finished(answer);
}

void PlaylistFetch::fail(const QString &reason)
{
    if (m_done)
        return;
    cancel();
    m_body.clear();
    PlaylistAnswer answer;
    answer.address = m_address;
    answer.failure = reason;
    Q_EMIT finished(answer);
}
