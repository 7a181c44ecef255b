/*
 * Runs the line probes behind LineProbe. Each line is a Run that requests its playlist, follows a
 * master's best variant to a media playlist, then times the first segment, under one deadline and
 * one byte count for the whole line, and reports once through its Done callback. LineProbe keeps
 * at most kLinesAtOnce runs going, starts the next address as each one reports, and tags every
 * callback with the generation it was started in, so runs of a cancelled or restarted probe are
 * never heard.
 */
#include "lineprobe.h"

#include "hlsplaylist.h"
#include "net/failurekind.h"
#include "net/netpolicy.h"
#include "net/network.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTimedOut = QString::fromUtf16(net::kTimedOut);
const QString kNotPlaylist = u"不是播放列表"_s;
// What a reply may hold unread: a segment is counted, never kept.
constexpr qint64 kReadBuffer = 256 * 1024;

} // namespace

// One line: its playlist, perhaps the best variant's playlist, then the first
// segment, all within the line's time and bytes.
class LineProbe::Run : public QObject
{
public:
    using Done = std::function<void(Run *run, qsizetype line, const LineFigures &figures)>;

    Run(QNetworkAccessManager *manager, qsizetype line, const QString &address, Done done, QObject *parent)
        : QObject(parent), m_manager(manager), m_line(line), m_address(address), m_done(std::move(done))
    {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, &Run::onDeadline);
    }

    ~Run() override { net::dropReply(m_reply, this); }

    void start()
    {
        m_clock.start();
        m_deadline.start(kLineMs);
        const QUrl url(m_address);
        // Reporting on a later turn keeps lineProbed from firing inside LineProbe::start or
        // startNext, whose loops go on afterwards.
        if (!net::isWebAddress(url)) {
            // Told on the next turn, as every other outcome.
            QTimer::singleShot(0, this, [this] { fail(kNotPlaylist); });
            return;
        }
        get(url, Phase::Playlist);
    }

private:
    enum class Phase { Playlist, Variant, Segment };

    void get(const QUrl &url, Phase phase)
    {
        net::dropReply(m_reply, this);
        m_phase = phase;
        // The body restarts per phase but m_bytes does not: the byte cap counts playlists and
        // segment together.
        m_body.clear();
        // The segment clock starts at the request, so the speed includes the wait for the first
        // byte.
        if (phase == Phase::Segment)
            m_segmentClock.start();
        m_reply = m_manager->get(net::makeRequest(url, net::Agent::Fixed));
        m_reply->setReadBufferSize(kReadBuffer);
        connect(m_reply, &QNetworkReply::readyRead, this, &Run::onReadyRead);
        connect(m_reply, &QNetworkReply::finished, this, &Run::onFinished);
    }

    // Takes what arrived, up to the line's bytes; false when they are used up.
    bool take()
    {
        // Never reads past the cap: with 100 bytes left, a larger chunk yields 100 and take()
        // returns false.
        const QByteArray chunk = m_reply->read(kLineBytes - m_bytes);
        m_bytes += chunk.size();
        if (m_phase == Phase::Segment)
            m_segmentBytes += chunk.size();
        else
            m_body += chunk;
        return m_bytes < kLineBytes;
    }

    void onReadyRead()
    {
        if (!m_reply || take())
            return;
        // The cap: a segment is measured by what came; a playlist that large is none.
        if (m_phase == Phase::Segment)
            measure();
        else
            fail(kNotPlaylist);
    }

    void onFinished()
    {
        if (!m_reply)
            return;
        const QString failure = net::failureKind(*m_reply);
        if (!failure.isEmpty()) {
            fail(failure);
            return;
        }
        // Picks up bytes no readyRead delivered; reaching the cap here ends the line as
        // onReadyRead does.
        if (!take()) {
            if (m_phase == Phase::Segment)
                measure();
            else
                fail(kNotPlaylist);
            return;
        }
        if (m_phase == Phase::Segment) {
            measure();
            return;
        }
        // Only the first playlist sets the delay, taken once its whole body had come.
        if (m_phase == Phase::Playlist)
            m_figures.delayMs = int(m_clock.elapsed());
        // Relative addresses resolve against the reply's URL, which follows redirects.
        const QUrl base = m_reply->url();
        const HlsPlaylist playlist = hls::parsePlaylist(m_body);
        if (!playlist.valid) {
            fail(kNotPlaylist);
            return;
        }
        if (playlist.isMaster()) {
            if (m_phase == Phase::Variant) {
                fail(kNotPlaylist); // a master inside a master
                return;
            }
            // isMaster makes bestVariant non-negative here; the height is the chosen variant's
            // RESOLUTION height in the master, 0 when not given.
            const HlsVariant &best = playlist.variants.at(hls::bestVariant(playlist));
            m_figures.height = best.height;
            get(base.resolved(QUrl(best.uri)), Phase::Variant);
            return;
        }
        if (playlist.firstSegment.isEmpty()) {
            fail(kNotPlaylist);
            return;
        }
        get(base.resolved(QUrl(playlist.firstSegment)), Phase::Segment);
    }

    void onDeadline()
    {
        if (m_phase == Phase::Segment && m_segmentBytes > 0)
            measure();
        else
            fail(kTimedOut);
    }

    void measure()
    {
        // At least 1 ms, so there is no division by zero. Example: 2,000,000 bytes in 0.5 s give
        // 4,000,000 bytes per second.
        const double seconds = qMax<qint64>(m_segmentClock.nsecsElapsed(), 1000000) / 1e9;
        m_figures.bytesPerSecond = double(m_segmentBytes) / seconds;
        m_figures.segmentBytes = m_segmentBytes;
        finish();
    }

    void fail(const QString &failure)
    {
        // A failed line keeps no height or delay, only its failure.
        m_figures = LineFigures();
        m_figures.failure = failure;
        finish();
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_deadline.stop();
        net::dropReply(m_reply, this);
        m_figures.probed = true;
        // Last: the receiver may destroy this run.
        const Done done = m_done;
        done(this, m_line, m_figures);
    }

    QNetworkAccessManager *m_manager;
    qsizetype m_line;
    QString m_address;
    Done m_done;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QElapsedTimer m_clock;
    QElapsedTimer m_segmentClock;
    Phase m_phase = Phase::Playlist;
    QByteArray m_body;
    qint64 m_bytes = 0;
    qint64 m_segmentBytes = 0;
    LineFigures m_figures;
    bool m_finished = false;
};

LineProbe::LineProbe(net::Network *network, QObject *parent)
    : QObject(parent), m_manager((network ? network : net::Network::shared())->manager())
{
}

LineProbe::~LineProbe()
{
    cancel();
}

void LineProbe::start(const QStringList &addresses)
{
    // Runs of the earlier probe are deleted first; m_figures starts with one unprobed entry per
    // address.
    cancel();
    m_addresses = addresses;
    m_figures = QList<LineFigures>(addresses.size());
    m_running = true;
    if (addresses.isEmpty()) {
        // An empty list still ends with finished, on a later turn, unless a newer start() or
        // cancel() came first.
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation == m_generation && m_running) {
                m_running = false;
                Q_EMIT finished();
            }
        });
        return;
    }
    while (m_runs.size() < kLinesAtOnce && m_next < m_addresses.size())
        startNext();
}

void LineProbe::cancel()
{
    // The new generation silences the empty-list timer and callbacks of runs started before;
    // m_figures is left as it was.
    ++m_generation;
    m_running = false;
    for (Run *run : std::as_const(m_runs))
        delete run;
    m_runs.clear();
    m_next = 0;
    m_done = 0;
}

void LineProbe::startNext()
{
    const qsizetype line = m_next++;
    auto *run = new Run(
        m_manager, line, m_addresses.at(line),
        [this, generation = m_generation](Run *done, qsizetype doneLine, const LineFigures &figures) {
            if (generation == m_generation)
                onLineDone(done, doneLine, figures);
        },
        this);
    m_runs.append(run);
    run->start();
}

void LineProbe::onLineDone(Run *run, qsizetype line, const LineFigures &figures)
{
    // The run is still on the stack: it goes on the next turn.
    m_runs.removeOne(run);
    run->deleteLater();
    m_figures[line] = figures;
    ++m_done;
    // Checked after the emit: a slot may have destroyed or cancelled the probe.
    const QPointer<LineProbe> self(this);
    Q_EMIT lineProbed(line, figures);
    if (!self || !m_running)
        return;
    // Each run that ends makes room for one more, so at most kLinesAtOnce run at once.
    if (m_next < m_addresses.size())
        startNext();
    // Counted over all addresses, so finished follows the last result.
    if (m_done == m_addresses.size()) {
        m_running = false;
        Q_EMIT finished();
    }
}
