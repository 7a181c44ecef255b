#pragma once

#include "sources/detailpage.h"
#include "text/expected.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace net {
class Fetch;
class Network;
struct FetchResult;
} // namespace net

// Reads one hit's page for a check, not for the window: downloads the link
// within the limits of a page (net::Fetch, through the given network; null:
// the process's own) and cuts it with the given parser off the window's
// thread. Unlike opening a hit, a page that does not come is a failure with
// its kind ("超时", "HTTP 404", ...), so that a check can keep what it knew
// instead of taking an empty page for the truth.
//
// `done` is called once, on the window's thread, unless the read is
// destroyed first. Safe to destroy at any time, also from `done`.
class PageRead : public QObject
{
    Q_OBJECT

public:
    using BodyParser = std::function<DetailPage(const QByteArray &body)>;
    using Done = std::function<void(PageRead *read, const Expected<DetailPage> &page)>;

    PageRead(net::Network *network, const QString &link, BodyParser parse, Done done, QObject *parent = nullptr);
    ~PageRead() override;

    void start();
    const QString &link() const { return m_link; }

private:
    void onFetched(const net::FetchResult &result);
    void finish(const Expected<DetailPage> &page);

    QString m_link;
    BodyParser m_parse;
    Done m_done;
    net::Fetch *m_fetch;
    QPointer<QFutureWatcher<DetailPage>> m_watcher;
    bool m_finished = false;
};
