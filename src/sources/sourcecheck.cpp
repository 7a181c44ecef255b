#include "sourcecheck.h"

#include "net/requestobject.h"
#include "net/requestqueue.h"
#include "sourcekind.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace sources {

namespace {

// One check: the context of its callbacks, the parent of its requests, and
// the queue of those not yet sent.
class CheckRun : public QObject
{
public:
    using QObject::QObject;
    net::RequestQueue queue;
};

} // namespace

SourceCheck::SourceCheck(QObject *parent) : QObject(parent), m_http(new RequestObject(this)) {}

SourceCheck::~SourceCheck()
{
    cancel();
}

void SourceCheck::cancel()
{
    m_pending = 0;
    delete std::exchange(m_run, nullptr); // its requests are its children
}

void SourceCheck::start(const QList<Source> &list)
{
    cancel();
    auto *run = new CheckRun(this);
    m_run = run;
    // The sources queue up in list order, so that a long list never has
    // more than the queue's limit of requests open at once; each source's
    // time counts from when its request is sent.
    for (int index = 0; index < list.size(); ++index) {
        if (!list.at(index).enabled)
            continue;
        ++m_pending;
        std::shared_ptr<const SourceKind> kind = makeSourceKind(list.at(index));
        run->queue.add([this, run, index, kind] { ask(run, index, kind); });
    }
    if (m_pending == 0) {
        QTimer::singleShot(0, run, [this, run] {
            if (run != m_run)
                return;
            m_run = nullptr;
            run->deleteLater();
            Q_EMIT finished();
        });
    }
}

void SourceCheck::ask(QObject *runObject, int index, const std::shared_ptr<const SourceKind> &kind)
{
    auto *run = static_cast<CheckRun *>(runObject);
    const SourceRequest wanted = kind->checkRequest();
    QString address = wanted.address;
    FormRequest *request = nullptr;
    if (wanted.isPost()) {
        QString cookie;
        request = m_http->startPost(address, QString::fromLatin1(wanted.body), cookie, {});
    } else {
        request = m_http->startGet(address);
    }
    request->setParent(run);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    connect(request, &FormRequest::finished, run,
            [this, run, index, kind, clock, request](const QByteArray &body, bool complete, const QString &, bool) {
                request->deleteLater();
                run->queue.finished();
                SourceStatus status;
                status.milliseconds = clock->elapsed();
                if (!complete) {
                    status.state = request->timedOut() ? SourceState::TimedOut : SourceState::Refused;
                } else {
                    const SearchAnswer answer = kind->parseSearch(body);
                    status.state = answer.isApiAnswer() ? SourceState::Answered : SourceState::NotApiAnswer;
                    status.hits = answer.rows.size();
                }
                const bool last = --m_pending == 0;
                QPointer<SourceCheck> self(this);
                Q_EMIT checked(index, status);
                if (!self || run != m_run || !last)
                    return;
                m_run = nullptr;
                run->deleteLater();
                Q_EMIT finished();
            });
}

} // namespace sources
