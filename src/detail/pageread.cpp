#include "pageread.h"

#include "net/failurekind.h"
#include "net/transferclock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

PageRead::PageRead(QNetworkAccessManager *manager, const QString &link, BodyParser parse, Done done, QObject *parent)
    : QObject(parent), m_manager(manager), m_link(link), m_parse(std::move(parse)), m_done(std::move(done)),
      m_limits(net::limits(net::Transfer::Page)), m_clock(new TransferClock(this))
{
    const auto timedOut = [this] { finish(Failure{QString::fromUtf16(net::kTimedOut)}); };
    connect(m_clock, &TransferClock::silent, this, timedOut);
    connect(m_clock, &TransferClock::overdue, this, timedOut);
}

PageRead::~PageRead()
{
    net::dropReply(m_reply, this);
    if (m_watcher) {
        // The parse runs on to its end in the pool; its result is dropped.
        m_watcher->disconnect(this);
        m_watcher->setParent(nullptr);
        m_watcher->deleteLater();
    }
}

void PageRead::start()
{
    const QUrl url(m_link);
    if (!net::isWebAddress(url)) {
        QTimer::singleShot(0, this, [this] { finish(Failure{u"不是网址"_s}); });
        return;
    }
    m_reply = m_manager->get(net::makeRequest(url, net::Agent::Fixed));
    connect(m_reply, &QNetworkReply::readyRead, this, &PageRead::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PageRead::onFinished);
    m_clock->start(m_limits);
}

void PageRead::onReadyRead()
{
    if (!m_reply)
        return;
    m_clock->bytesArrived();
    if (!m_limits.allowsBytes(m_body.size() + m_reply->bytesAvailable())) {
        finish(Failure{QString::fromUtf16(net::kTooLarge)});
        return;
    }
    m_body += m_reply->readAll();
}

void PageRead::onFinished()
{
    if (!m_reply)
        return;
    const QString failure = net::failureKind(*m_reply);
    if (!failure.isEmpty()) {
        finish(Failure{failure});
        return;
    }
    onReadyRead();
    if (m_finished)
        return;
    m_clock->stop();
    net::dropReply(m_reply, this);
    auto *watcher = new QFutureWatcher<DetailPage>(this);
    m_watcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this] { finish(m_watcher->result()); });
    watcher->setFuture(QtConcurrent::run([parse = m_parse, body = std::move(m_body)] {
        // A parse that fails on its way must not throw into the window's thread.
        try {
            return parse(body);
        } catch (...) {
            return DetailPage();
        }
    }));
    m_body = QByteArray();
}

void PageRead::finish(const Expected<DetailPage> &page)
{
    if (m_finished)
        return;
    m_finished = true;
    m_clock->stop();
    net::dropReply(m_reply, this);
    // Last: the receiver may destroy this read.
    const Done done = m_done;
    done(this, page);
}
