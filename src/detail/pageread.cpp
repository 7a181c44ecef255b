#include "pageread.h"

#include "net/failurekind.h"
#include "net/fetch.h"
#include "net/netpolicy.h"

#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

PageRead::PageRead(net::Network *network, const QString &link, BodyParser parse, Done done, QObject *parent)
    : QObject(parent), m_link(link), m_parse(std::move(parse)), m_done(std::move(done)),
      m_fetch(new net::Fetch(net::FetchRequest::get(QUrl(link), net::Transfer::Page), this, network))
{
    connect(m_fetch, &net::Fetch::finished, this, &PageRead::onFetched);
}

PageRead::~PageRead()
{
    m_fetch->cancel();
    if (m_watcher) {
        // The parse runs on to its end in the pool; its result is dropped.
        m_watcher->disconnect(this);
        m_watcher->setParent(nullptr);
        m_watcher->deleteLater();
    }
}

void PageRead::start()
{
    if (!net::isWebAddress(QUrl(m_link))) {
        QTimer::singleShot(0, this, [this] { finish(Failure{u"不是网址"_s}); });
        return;
    }
    m_fetch->start();
}

void PageRead::onFetched(const net::FetchResult &result)
{
    const QString failure = net::failureKind(result);
    if (!failure.isEmpty()) {
        finish(Failure{failure});
        return;
    }
    auto *watcher = new QFutureWatcher<DetailPage>(this);
    m_watcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this] { finish(m_watcher->result()); });
    watcher->setFuture(QtConcurrent::run([parse = m_parse, body = result.bytes] {
        // A parse that fails on its way must not throw into the window's thread.
        try {
            return parse(body);
        } catch (...) {
            return DetailPage();
        }
    }));
}

void PageRead::finish(const Expected<DetailPage> &page)
{
    if (m_finished)
        return;
    m_finished = true;
    m_fetch->cancel();
    // Last: the receiver may destroy this read.
    const Done done = m_done;
    done(this, page);
}
