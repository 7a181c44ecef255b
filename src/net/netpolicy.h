#pragma once

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>
#include <utility>

class QNetworkReply;

// How the program talks to web servers, kept in one place: the access
// manager (proxy, redirects, cookies), the requests, and the limits of every
// download.
namespace net {

// ---- Limits

// What a download may take before it counts as failed. Zero means no limit.
struct Limits
{
    int silenceMs = 30000; // the longest wait for the next byte
    int totalMs = 0;       // the longest whole download, from the request on
    qint64 maxBytes = 0;   // the largest body

    bool allowsBytes(qint64 bytes) const { return maxBytes <= 0 || bytes <= maxBytes; }
    friend bool operator==(const Limits &, const Limits &) = default;
};

// The kinds of download the program makes, each with its own limits.
enum class Transfer {
    Page,         // a whole web page: a hit's detail page, the notice pages
    SearchAnswer, // an engine's answer to the search form
    Picture,      // a poster or a NetPicture picture
    SiteList,     // a list of sources imported from a web address
    Playlist,     // an HLS playlist the playlist server cleans for a player
};
inline constexpr int kTransferKinds = 5;

// The limits in force for a kind of download.
Limits limits(Transfer kind);

// Replaces limits while it lives and puts the previous ones back when it
// goes; nested ones go in the reverse order of their making. Tests use it to
// make waiting short; the program never does.
class ScopedLimits
{
public:
    // Only `kind` gets `limits`.
    ScopedLimits(Transfer kind, const Limits &limits);
    // Every kind waits `silenceMs` for the next byte, and its total time
    // shrinks in the same proportion; the byte caps stay.
    static ScopedLimits withSilence(int silenceMs);
    ~ScopedLimits();

    ScopedLimits(const ScopedLimits &) = delete;
    ScopedLimits &operator=(const ScopedLimits &) = delete;

private:
    ScopedLimits();
    explicit ScopedLimits(int silenceMs);
    std::array<Limits, kTransferKinds> m_previous;
};

// ---- The access manager

// Every manager follows the proxy setting of net/proxysetting.h, which is the
// system's proxy until the user chooses another.

// Makes the access manager that one owner uses for all its requests: no
// cookie jar (each request carries exactly the Cookie header it is given),
// redirects only between http and https, and the proxy choice above.
QNetworkAccessManager *makeManager(QObject *parent);

// ---- Requests

// The agent name sent with pages and pictures.
inline constexpr char kAgentName[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";

enum class Agent {
    QtDefault, // the form requests leave the agent to Qt
    Fixed,     // kAgentName
};

// Builds every request of the program: always from the server and never
// into a cache, the agent as chosen, then `headers` in the order given.
QNetworkRequest makeRequest(const QUrl &url, Agent agent, const QList<std::pair<QByteArray, QByteArray>> &headers = {});

// True for addresses that may be fetched at all: http and https with a host.
bool isWebAddress(const QUrl &url);

// ---- Replies

// True when the server sent an answer and its body arrived whole, whatever
// its status (a 404 page counts like any other); false when no answer came or
// the transfer broke off.
bool answeredWhole(const QNetworkReply &reply);

// Lets go of a reply that `owner` no longer wants: no more of its signals
// reach the owner, a running transfer is aborted, and the reply is freed
// later. `reply` is cleared.
void dropReply(QPointer<QNetworkReply> &reply, QObject *owner);

} // namespace net
