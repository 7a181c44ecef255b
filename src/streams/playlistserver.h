#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace net {
class Network;
}

// Serves the players cleaned playlists: a small HTTP server on 127.0.0.1,
// on a free port, that answers
//
//   GET http://127.0.0.1:<port>/<token>/<id>.m3u8
//
// with the playlist at the origin address <id> stands for, fetched anew and
// written again by hls::cleanPlaylist(): the inserted ads taken out, every
// address absolute, variant streams pointing back here. The segments go from
// the origin to the player, never through us.
//
// - The token is random and new for every run, so no other local user can
//   have us fetch for them; a path without it gets 404.
// - An origin that fails gives 502 with the reason; an answer that is not a
//   playlist is passed on unchanged.
// - A query "?play=<tag>" (letters and digits) names the play a request
//   belongs to: the variant streams of a master carry it on, and
//   playlistServed() tells it, so that a player can tell the answers to its
//   current play from the late ones to a play it has left.
// - HEAD gets the headers of GET; other methods get 405.
// - It reads and writes on the thread it lives on without ever waiting; the
//   cleaning runs on a worker. A client that goes away costs nothing more.
class PlaylistServer : public QObject
{
    Q_OBJECT

public:
    // `network` fetches the origins; null: the process's own.
    explicit PlaylistServer(net::Network *network = nullptr, QObject *parent = nullptr);
    ~PlaylistServer() override;

    // The one server of the program, made and started at its first use on
    // the window's thread.
    static PlaylistServer *shared();

    // Listens on a free port of 127.0.0.1 unless it already does; false when
    // no port could be had.
    bool start();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    const QString &token() const { return m_token; }

    // The address that serves the cleaned form of the playlist at `origin`
    // (http or https); starts the server. Empty when it cannot listen or
    // `origin` is no web address. `play`, when it is letters and digits,
    // tags the play it is for.
    QString addressFor(const QUrl &origin, const QString &play = {});
    // The origin one of our addresses stands for, or an empty address.
    QUrl originOf(const QUrl &address) const;

    struct Removal
    {
        qsizetype segments = 0;
        double seconds = 0;
    };
    // What was taken out of the last media playlist served under `address`
    // (one of ours: a master's address counts for its variants).
    Removal removalFor(const QString &address) const;

Q_SIGNALS:
    // A media playlist was served for `address` (the address a player asked
    // first: the master's when it came through one, with the play's tag).
    void playlistServed(const QString &address, qsizetype removedSegments, double removedSeconds);

private:
    class Exchange;
    friend class Exchange;

    void onNewConnection();
    QString addressForId(const QString &id) const;
    // Called by an exchange on the server's thread once its answer is made.
    void noteServed(const QString &id, const QString &play, const QStringList &variantIds, bool media,
                    const Removal &removal);

    QTcpServer m_server;
    net::Network *m_network;
    QString m_token;
    QHash<QString, QString> m_firstAsked; // a variant's id -> the id the player asked for first
    QHash<QString, Removal> m_removals;   // by the id the player asked for first
};

namespace streams {

// True for addresses the playlist server can clean: http or https whose path
// ends in ".m3u8".
bool isPlaylistAddress(const QString &address);

// The address a player should open for `address`: the playlist server's
// when `stripAds` is on and `address` names a playlist it can clean, else
// `address` itself.
QString playAddress(const QString &address, bool stripAds);

// What a player says once a playlist was cleaned: "已去除 N 段插播广告（共 X 秒）"
// with X to one decimal; empty when nothing was taken out.
QString removalNotice(qsizetype segments, double seconds);

} // namespace streams
