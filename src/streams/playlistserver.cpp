/*
 * Turns origin playlist addresses into loopback ones and serves them cleaned. An id is the origin
 * URL in unpadded base64url, so addressFor() and originOf() map both ways without a table, while
 * the random token in the path gates every request. Each accepted socket gets an Exchange that
 * reads one request line and fetches the origin through PlaylistFetch. It then runs
 * hls::cleanPlaylist on a worker, with variant addresses rewritten back to this server, and writes
 * one answer before closing. The exchange then calls noteServed(), which ties variant ids to the
 * first-asked id, keeps removal counts and emits playlistServed() for media playlists.
 */
#include "playlistserver.h"

#include "net/netpolicy.h"
#include "net/network.h"
#include "net/proxysetting.h"
#include "playlistcleaner.h"
#include "playlistfetch.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kLongestHead = 16 * 1024;
// A connection that is still open this long after it came is closed: a
// client that never finishes its request or never reads its answer.
constexpr int kLongestExchangeMs = 120000;
// The lookups forget everything once they hold this many addresses.
constexpr qsizetype kRemembered = 10000;

const QByteArray kPlaylistType = "application/vnd.apple.mpegurl";

// The UTF-8 bytes in base64url with no '=' padding, so an id never holds a '/' and originOfId()
// reverses it exactly; for example "a" becomes "YQ".
QString idOf(const QString &origin)
{
    return QString::fromLatin1(
        origin.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Any id that is not valid base64url, or that decodes to something net::isWebAddress refuses,
// yields an empty QUrl, which handle() answers with 404.
QUrl originOfId(QStringView id)
{
    const auto decoded = QByteArray::fromBase64Encoding(id.toLatin1(), QByteArray::Base64UrlEncoding
                                                                           | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QUrl origin(QString::fromUtf8(*decoded), QUrl::TolerantMode);
    return net::isWebAddress(origin) ? origin : QUrl();
}

// The play a request belongs to, from its query ("play=<letters or
// digits>"); anything else is not ours and is dropped.
QString playOf(QByteArrayView query)
{
    // The whole query must be "play=" plus at most 64 letters or digits, so "play=a&x=1" yields no
    // tag; "play=" alone yields an empty one.
    if (!query.startsWith("play=") || query.size() > 5 + 64)
        return {};
    const QByteArrayView play = query.sliced(5);
    for (const char c : play) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return {};
    }
    return QString::fromLatin1(play);
}

QString queryOf(const QString &play)
{
    return play.isEmpty() ? QString() : u"?play="_s + play;
}

// Carries the worker's result to the exchange's thread: the cleaned text plus each id the rewrite
// callback made, in call order.
struct CleanedAnswer
{
    hls::Cleaned cleaned;
    QStringList variantIds;
};

} // namespace

// One connection: reads one request, answers it and closes. Everything it
// started (the fetch, the cleaning) goes with it when the client leaves.
class PlaylistServer::Exchange : public QObject
{
public:
    // Reparenting the socket means deleting the exchange deletes the socket, the fetch and the
    // watcher together; the last onReadyRead() picks up bytes that came before the connects.
    Exchange(PlaylistServer *server, QTcpSocket *socket) : QObject(server), m_server(server), m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Exchange::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QTcpSocket::errorOccurred, this, &QObject::deleteLater);
        QTimer::singleShot(kLongestExchangeMs, this, [this] {
            if (m_socket)
                m_socket->abort();
            deleteLater();
        });
        onReadyRead();
    }

private:
    void onReadyRead()
    {
        if (!m_socket || m_handled)
            return;
        m_head += m_socket->readAll();
        qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0)
            end = m_head.indexOf("\n\n");
        if (end < 0) {
            // Until the blank line arrives the head keeps growing; answerText also sets m_handled,
            // so an oversized head is answered only once.
            if (m_head.size() > kLongestHead)
                answerText(431, "Request Header Fields Too Large", u"请求头过长"_s);
            return;
        }
        m_handled = true;
        // Only the first line is used: "GET /t/YQ.m3u8 HTTP/1.1" splits into method, target and
        // version, and any other count of spaces gives 400.
        const QByteArray requestLine = m_head.left(m_head.indexOf('\n')).trimmed();
        const QList<QByteArray> parts = requestLine.split(' ');
        if (parts.size() != 3 || !parts.at(2).startsWith("HTTP/")) {
            answerText(400, "Bad Request", u"无法读取的请求"_s);
            return;
        }
        handle(parts.at(0), parts.at(1));
    }

    void handle(const QByteArray &method, QByteArray target)
    {
        // An absolute target ("http://127.0.0.1:port/…") names the path after its host.
        if (target.startsWith("http://")) {
            const qsizetype slash = target.indexOf('/', 7);
            target = slash < 0 ? QByteArray("/") : target.mid(slash);
        }
        const qsizetype query = target.indexOf('?');
        if (query >= 0) {
            m_play = playOf(target.sliced(query + 1));
            target.truncate(query);
        }
        const QString path = QString::fromLatin1(target);
        const QString prefix = u'/' + m_server->m_token + u'/';
        QUrl origin;
        // The path is checked before the method, so a POST to an unknown path gets 404 rather than
        // 405.
        if (path.startsWith(prefix) && path.endsWith(u".m3u8")) {
            // Example: prefix "/t/" and path "/t/YQ.m3u8" leave 10 − 3 − 5 = 2 characters, the id
            // "YQ"; an id containing '/' is refused.
            m_id = path.sliced(prefix.size(), path.size() - prefix.size() - 5);
            if (!m_id.contains(u'/'))
                origin = originOfId(m_id);
        }
        if (origin.isEmpty()) {
            answerText(404, "Not Found", u"没有这个地址"_s);
            return;
        }
        if (method != "GET" && method != "HEAD") {
            answerText(405, "Method Not Allowed", u"只接受 GET 和 HEAD"_s, {{"Allow", "GET, HEAD"}});
            return;
        }
        m_headOnly = method == "HEAD";
        m_fetch = new PlaylistFetch(m_server->m_network, origin, this);
        connect(m_fetch, &PlaylistFetch::finished, this, &Exchange::onFetched);
        m_fetch->start();
    }

    void onFetched(const PlaylistAnswer &fetched)
    {
        m_fetch->deleteLater();
        m_fetch = nullptr;
        if (!fetched.answered) {
            answerText(502, "Bad Gateway", u"无法获取源播放列表："_s + fetched.failure);
            return;
        }
        // Writing a playlist of megabytes again takes a while: off this thread.
        const QString serverPrefix = m_server->addressForId(QString());
        // Everything the worker needs is copied into locals, so it reads no member of the exchange
        // or the server; serverPrefix is the address up to the token's trailing slash.
        const QString playQuery = queryOf(m_play);
        const QByteArray body = fetched.body;
        const QUrl base = fetched.address;
        m_contentType = fetched.contentType;
        // The watcher is the exchange's child: if the client leaves first, it dies with the
        // exchange and onCleaned never runs, though the worker still finishes.
        auto *watcher = new QFutureWatcher<CleanedAnswer>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { onCleaned(watcher->result()); });
        watcher->setFuture(QtConcurrent::run([body, base, serverPrefix, playQuery] {
            CleanedAnswer answer;
            answer.cleaned =
                hls::cleanPlaylist(body, base, [&answer, &serverPrefix, &playQuery](const QString &absolute) {
                    const QString id = idOf(absolute);
                    answer.variantIds.append(id);
                    return QString(serverPrefix + id + u".m3u8"_s + playQuery);
                });
            return answer;
        }));
    }

    void onCleaned(const CleanedAnswer &answer)
    {
        const hls::Cleaned &cleaned = answer.cleaned;
        const bool media = cleaned.kind == hls::PlaylistKind::Media;
        m_server->noteServed(m_id, m_play, answer.variantIds, media, {cleaned.removedSegments, cleaned.removedSeconds});
        // A body that is not a playlist keeps the origin's Content-Type, or octet-stream when none
        // came; a playlist gets the HLS type.
        if (cleaned.kind == hls::PlaylistKind::NotPlaylist)
            answer200(m_contentType.isEmpty() ? QByteArray("application/octet-stream") : m_contentType, cleaned.text);
        else
            answer200(kPlaylistType, cleaned.text);
    }

    void answer200(const QByteArray &type, const QByteArray &body) { write(200, "OK", type, body, {}); }

    void answerText(int status, const QByteArray &reason, const QString &text,
                    const QList<std::pair<QByteArray, QByteArray>> &headers = {})
    {
        m_handled = true;
        write(status, reason, "text/plain; charset=utf-8", text.toUtf8() + '\n', headers);
    }

    void write(int status, const QByteArray &reason, const QByteArray &type, const QByteArray &body,
               const QList<std::pair<QByteArray, QByteArray>> &headers)
    {
        if (!m_socket)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        head += "Content-Type: " + type + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "Cache-Control: no-store\r\nConnection: close\r\n";
        for (const auto &[name, value] : headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        m_socket->write(head);
        if (!m_headOnly)
            m_socket->write(body);
        // Closes once everything is written; `disconnected` then ends us.
        m_socket->disconnectFromHost();
    }

    PlaylistServer *m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_head;
    QString m_id;
    QString m_play;
    QByteArray m_contentType;
    PlaylistFetch *m_fetch = nullptr;
    bool m_handled = false;
    bool m_headOnly = false;
};

PlaylistServer::PlaylistServer(net::Network *network, QObject *parent) : QObject(parent), m_network(network)
{
    // Four random 32-bit words, each padded to 8 hex digits, always give a token of 32 characters.
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    for (const quint32 part : random)
        m_token += QString::number(part, 16).rightJustified(8, u'0');
    connect(&m_server, &QTcpServer::newConnection, this, &PlaylistServer::onNewConnection);
}

PlaylistServer::~PlaylistServer() = default;

PlaylistServer *PlaylistServer::shared()
{
    // The QPointer becomes null if the application deletes the server, so the next call makes a
    // new one.
    static QPointer<PlaylistServer> server;
    if (!server)
        server = new PlaylistServer(nullptr, QCoreApplication::instance());
    return server;
}

bool PlaylistServer::start()
{
    if (m_server.isListening())
        return true;
    // Players told to use a proxy reach us directly all the same.
    net::keepLoopbackDirect();
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString PlaylistServer::addressFor(const QUrl &origin, const QString &play)
{
    if (!net::isWebAddress(origin) || !start())
        return {};
    // The tag passes the same check as an incoming query, so a play with other characters, or with
    // over 64 of them, leaves the address without a query.
    const QString tag = playOf(QByteArray(QByteArray("play=") + play.toLatin1()));
    return addressForId(idOf(origin.toString(QUrl::FullyEncoded))) + u".m3u8"_s + queryOf(tag);
}

QString PlaylistServer::addressForId(const QString &id) const
{
    return u"http://127.0.0.1:"_s + QString::number(port()) + u'/' + m_token + u'/' + id;
}

QUrl PlaylistServer::originOf(const QUrl &address) const
{
    const QString path = address.path(QUrl::FullyEncoded);
    const QString prefix = u'/' + m_token + u'/';
    if (address.host() != u"127.0.0.1" || address.port() != port() || !path.startsWith(prefix)
        || !path.endsWith(u".m3u8"))
        return {};
    return originOfId(QStringView(path).sliced(prefix.size(), path.size() - prefix.size() - 5));
}

PlaylistServer::Removal PlaylistServer::removalFor(const QString &address) const
{
    const QUrl url(address);
    const QString path = url.path(QUrl::FullyEncoded);
    if (originOf(url).isEmpty())
        return {};
    // The id lies between "/<token>/" (token size plus 2) and ".m3u8"; a variant's id is looked up
    // through m_firstAsked, and an unknown one gives a zero Removal.
    const QString id = path.sliced(m_token.size() + 2).chopped(5);
    return m_removals.value(m_firstAsked.value(id, id));
}

void PlaylistServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection())
        new Exchange(this, socket);
}

void PlaylistServer::noteServed(const QString &id, const QString &play, const QStringList &variantIds, bool media,
                                const Removal &removal)
{
    // Both tables are cleared together once either passes kRemembered; after that, a variant of a
    // master served before the clear is treated as first-asked itself.
    if (m_firstAsked.size() > kRemembered || m_removals.size() > kRemembered) {
        m_firstAsked.clear();
        m_removals.clear();
    }
    // Reading the caller's own mapping first makes chains end at the root: serving master M maps
    // its variant V to M, and a variant W listed by V then maps to M as well.
    const QString first = m_firstAsked.value(id, id);
    for (const QString &variant : variantIds)
        m_firstAsked.insert(variant, first);
    if (!media)
        return;
    // A master's renditions share one entry: the one that lost the most speaks for it.
    Removal &kept = m_removals[first];
    // Ties replace too, so equal segment counts keep the latest seconds; the signal then reports
    // the kept values, which may be another rendition's.
    if (removal.segments >= kept.segments)
        kept = removal;
    Q_EMIT playlistServed(addressForId(first) + u".m3u8"_s + queryOf(play), kept.segments, kept.seconds);
}

namespace streams {

bool isPlaylistAddress(const QString &address)
{
    const QUrl url(address);
    return net::isWebAddress(url) && url.path().endsWith(u".m3u8", Qt::CaseInsensitive);
}

QString playAddress(const QString &address, bool stripAds)
{
    if (!stripAds || !isPlaylistAddress(address))
        return address;
    const QString served = PlaylistServer::shared()->addressFor(QUrl(address));
    return served.isEmpty() ? address : served;
}

QString removalNotice(qsizetype segments, double seconds)
{
    if (segments <= 0)
        return {};
    return u"已去除 "_s + QString::number(segments) + u" 段插播广告（共 "_s + QString::number(seconds, 'f', 1)
           + u" 秒）"_s;
}

} // namespace streams
