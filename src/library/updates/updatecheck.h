#pragma once

#include "detail/pageread.h"
#include "library/updates/favouritesstate.h"
#include "text/expected.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace net {
class Network;
}

// Re-reads the pages of kept hits for the favourites' update check, at most
// kPagesAtOnce at a time, each within the limits of a page, and tells for
// each what its play sources hold now. What that means for the hit is the
// owner's business (favstate::applyCheck): this operation keeps no state.
//
// `hitRead` follows once per link, `finished` once after all of them. A newer
// start() or cancel() supersedes the running check, which then never emits
// again. Safe to destroy at any time, also from its own signals.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPagesAtOnce = 6;
    // The parser of a link's page (by the link's source).
    using ParserFor = std::function<PageRead::BodyParser(const QString &link)>;

    // `network` null: the process's own.
    UpdateCheck(net::Network *network, ParserFor parserFor, QObject *parent = nullptr);
    ~UpdateCheck() override;

    void start(const QStringList &links);
    void cancel();
    bool isRunning() const { return m_running; }

    // Per play source of a page: its entry count and last label. A page
    // without any entry is a failure ("没有播放地址"): a page that came back
    // empty says nothing about the hit.
    static Expected<QList<favstate::SeenSource>> seenOf(const DetailPage &page);

Q_SIGNALS:
    void hitRead(const QString &link, const Expected<QList<favstate::SeenSource>> &seen);
    void finished();

private:
    void startNext();
    void onRead(PageRead *read, const Expected<DetailPage> &page);

    net::Network *m_network;
    ParserFor m_parserFor;
    QStringList m_links;
    QList<PageRead *> m_reads;
    qsizetype m_next = 0;
    qsizetype m_done = 0;
    quint64 m_generation = 0;
    bool m_running = false;
};
