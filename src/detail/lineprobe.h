#pragma once

#include "linefigures.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

namespace net {
class Network;
}

// Measures play lines, each by one m3u8 address: how soon its playlist
// answers, the picture height of a master playlist's best variant, and how
// fast the first segment comes. Each line gets at most kLineMs and
// kLineBytes (playlists and segment together); a segment cut short by either
// limit is measured by what had arrived, one that had brought nothing counts
// as timed out. At most kLinesAtOnce lines run at once. Requests go through
// the program's network policy (net::makeRequest) on the given network's
// manager (null: the process's own), so they follow the proxy setting. Nothing is played or shown.
//
// `lineProbed` follows once per line, `finished` once per probe after all of
// them. A newer start() or cancel() supersedes the running probe, which then
// never emits again. Safe to destroy at any time, also from its own signals.
class LineProbe : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLineMs = 4000;
    static constexpr qint64 kLineBytes = 4 * 1024 * 1024;
    static constexpr int kLinesAtOnce = 6;

    LineProbe(net::Network *network, QObject *parent = nullptr);
    ~LineProbe() override;

    // One address per line; an empty one fails at once as not a playlist.
    void start(const QStringList &addresses);
    void cancel();
    bool isRunning() const { return m_running; }
    QList<LineFigures> figures() const { return m_figures; }

Q_SIGNALS:
    void lineProbed(qsizetype line, const LineFigures &figures);
    void finished();

private:
    class Run;
    void startNext();
    void onLineDone(Run *run, qsizetype line, const LineFigures &figures);

    QNetworkAccessManager *m_manager;
    QStringList m_addresses;
    QList<LineFigures> m_figures;
    QList<Run *> m_runs;
    qsizetype m_next = 0;
    qsizetype m_done = 0;
    quint64 m_generation = 0; // counts probes; results of older ones are dropped
    bool m_running = false;
};
