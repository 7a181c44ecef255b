#include "searchdriver.h"

#include "engines.h"
#include "net/cls_threadpg.h"
#include "resultparsers.h"
#include "text/urlencode.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QList<ResultRow> decodeAndParse(int engine, const QByteArray &body)
{
    return parseResultPage(engine, Cls_ThreadPG::DecodeBody(body, u"UTF-8"_s));
}

} // namespace

// Everything that belongs to one search: the request object with its four
// requests and the background parses. It is the context object of every
// callback of the search, so once it is gone nothing of the search reaches
// the driver. While it exists no later search can get its address, which
// makes `run == m_run` a safe test for "still the current search".
class SearchDriver::Run : public QObject
{
public:
    explicit Run(QObject *parent) : QObject(parent), http(new Cls_ThreadPG(this)) {}

    // Stops all traffic at once; the object itself goes later, since one of
    // its callbacks may be running.
    void abandon()
    {
        for (const QPointer<PgRequest> &request : std::as_const(requests)) {
            if (request)
                request->cancel();
        }
        deleteLater();
    }

    Cls_ThreadPG *http;
    QList<QPointer<PgRequest>> requests;
    int answered = 0;
};

SearchDriver::SearchDriver(QObject *parent) : QObject(parent) {}

SearchDriver::~SearchDriver()
{
    // Deleting the run aborts its replies; background parses still running
    // finish on their own and their results are dropped with the watchers.
    delete std::exchange(m_run, nullptr);
}

bool SearchDriver::isRunning() const
{
    return m_run != nullptr;
}

void SearchDriver::cancel()
{
    if (Run *old = std::exchange(m_run, nullptr))
        old->abandon();
}

void SearchDriver::GlobalSearch(const QString &keyword)
{
    cancel();
    Run *run = new Run(this);
    m_run = run;

    const QString encoded = UrlEncodeUtf8(keyword);
    for (int engine = 0; engine < kEngineCount; ++engine) {
        QString address = searchFormAddress(engine);
        QString cookie;  // empty: the request object sends its session cookie
        QString referer; // empty, and sent so
        PgRequest *request = run->http->startPost(address, requestBody(engine, encoded), cookie, referer);
        run->requests.append(request);
        connect(request, &PgRequest::finished, run,
                [this, run, engine, request](const QByteArray &body, bool complete, const QString &, bool) {
                    request->deleteLater();
                    onAnswer(run, engine, complete ? body : QByteArray());
                });
    }
}

void SearchDriver::onAnswer(Run *run, int engine, const QByteArray &body)
{
    if (body.size() < kBackgroundParseBytes) {
        deliver(run, engine, decodeAndParse(engine, body));
        return;
    }
    // The watcher belongs to the run: when the search is superseded or the
    // driver goes, the watcher goes with it and the result is dropped.
    auto *watcher = new QFutureWatcher<QList<ResultRow>>(run);
    connect(watcher, &QFutureWatcherBase::finished, run, [this, run, engine, watcher] {
        watcher->deleteLater();
        deliver(run, engine, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(decodeAndParse, engine, body));
}

void SearchDriver::deliver(Run *run, int engine, const QList<ResultRow> &rows)
{
    if (run != m_run)
        return;
    const bool last = ++run->answered == kEngineCount;

    // A slot may start a new search, cancel, or destroy the driver; after
    // each signal, go on only while this search is still the current one.
    QPointer<SearchDriver> self(this);
    Q_EMIT engineRows(engine, rows);
    if (!self || run != m_run)
        return;
    Q_EMIT engineAnswered(engine, int(rows.size()));
    if (!self || run != m_run || !last)
        return;
    m_run = nullptr;
    run->deleteLater();
    Q_EMIT searchFinished();
}
