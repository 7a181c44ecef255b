/*
 * Wraps one net::Fetch of a playlist and turns its single result into a PlaylistAnswer. The
 * constructor builds the GET request and connects the fetch's finished signal to onFetched, which
 * sends each failing outcome, and any HTTP status of 400 or above, through fail(); otherwise it
 * emits the body, the final address and the Content-Type. m_done is the shared latch: cancel(),
 * fail() and a success all set it, and onFetched and fail return early once it is set, so finished
 * is emitted at most once and never after cancel().
 */
#include "playlistfetch.h"

#include "net/fetch.h"
#include "net/netpolicy.h"

using namespace Qt::Literals::StringLiterals;

PlaylistFetch::PlaylistFetch(net::Network *network, const QUrl &address, QObject *parent)
    : QObject(parent), m_address(address),
      m_fetch(new net::Fetch(net::FetchRequest::get(address, net::Transfer::Playlist), this, network))
{
    connect(m_fetch, &net::Fetch::finished, this, &PlaylistFetch::onFetched);
}

PlaylistFetch::~PlaylistFetch()
{
    cancel();
}

void PlaylistFetch::start()
{
    // An address that cannot be fetched fails on the next turn.
    m_fetch->start();
}

void PlaylistFetch::cancel()
{
    m_done = true;
    m_fetch->cancel();
}

void PlaylistFetch::onFetched(const net::FetchResult &result)
{
    if (m_done)
        return;
    switch (result.outcome) {
    case net::Outcome::Answered:
        break;
    case net::Outcome::TimedOut:
        fail(result.silent ? u"源站超过 30 秒没有回应"_s : u"源站在限定时间内没有传完播放列表"_s);
        return;
    case net::Outcome::TooLarge:
        fail(u"播放列表超过 8 MB"_s);
        return;
    case net::Outcome::Refused:
        fail(result.reason);
        return;
    case net::Outcome::Failed:
        fail(u"不是可以获取的网址"_s);
        return;
    }
    if (result.status >= 400) {
        fail(u"源站回答 "_s + QString::number(result.status));
        return;
    }
    PlaylistAnswer answer;
    answer.answered = true;
    answer.body = result.bytes;
    answer.address = result.url;
    answer.contentType = result.header("Content-Type");
    m_done = true;
    Q_EMIT finished(answer);
}

void PlaylistFetch::fail(const QString &reason)
{
    if (m_done)
        return;
    // cancel() sets m_done before the emit, so a result the fetch still delivers later is dropped
    // by onFetched.
    cancel();
    PlaylistAnswer answer;
    answer.address = m_address;
    answer.failure = reason;
    Q_EMIT finished(answer);
}
