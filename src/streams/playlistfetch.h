#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

namespace net {
class Fetch;
class Network;
struct FetchResult;
} // namespace net

// What the origin gave for one playlist.
struct PlaylistAnswer
{
    bool answered = false; // a whole body with a success status arrived
    QByteArray body;
    QUrl address;           // where the body came from, after redirects
    QByteArray contentType; // as the origin named it
    QString failure;        // why not, when not answered
};

// One playlist fetched from its origin by GET, asynchronously, within the
// limits of net::Transfer::Playlist (the time and size caps) and with the
// fixed agent, through the given network (null: the process's own) and so
// its proxy setting. `finished` comes once, never from inside start();
// nothing comes after cancel().
class PlaylistFetch : public QObject
{
    Q_OBJECT

public:
    PlaylistFetch(net::Network *network, const QUrl &address, QObject *parent = nullptr);
    ~PlaylistFetch() override;

    void start();
    void cancel();

Q_SIGNALS:
    void finished(const PlaylistAnswer &answer);

private:
    void onFetched(const net::FetchResult &result);
    void fail(const QString &reason);

    QUrl m_address;
    net::Fetch *m_fetch;
    bool m_done = false;
};
