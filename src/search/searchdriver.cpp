#include "searchdriver.h"

#include "engines.h"
#include "net/requestobject.h"
#include "resultparsers.h"
#include "text/urlencode.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Decodes and cuts an engine's answer. A parse that fails on its way (out of
// memory on a huge page) gives no rows, like a failed answer: an exception
// must not leave the worker, since the watcher would rethrow it in the
// window's thread.
QList<ResultRow> decodeAndParse(const SearchDriver::PageParser &parser, int engine, const QByteArray &body)
{
    try {
        const QString text = RequestObject::DecodeBody(body, u"UTF-8"_s);
        return parser ? parser(engine, text) : parseResultPage(engine, text);
    } catch (...) {
        return {};
    }
}

} // namespace

// Everything that belongs to one search: its four requests and the
// background parses. It is the context object of every callback of the
// search, so once it is gone nothing of the search reaches the driver. While
// it exists no later search can get its address, which makes `run == m_run` a
// safe test for "still the current search".
class SearchDriver::Run : public QObject
{
public:
    using QObject::QObject;
    ~Run() override { cancelRequests(); }

    // Stops all traffic at once; the object itself goes later, since one of
    // its callbacks may be running.
    void abandon()
    {
        cancelRequests();
        deleteLater();
    }

    void cancelRequests()
    {
        for (const QPointer<FormRequest> &request : std::as_const(requests)) {
            if (request) {
                request->cancel();
                request->deleteLater();
            }
        }
        requests.clear();
    }

    QList<QPointer<FormRequest>> requests;
    int answered = 0;
};

SearchDriver::SearchDriver(QObject *parent) : QObject(parent), m_http(new RequestObject(this)) {}

void SearchDriver::setPageParser(PageParser parser)
{
    m_parser = std::move(parser);
}

SearchDriver::~SearchDriver()
{
    // Deleting the run aborts its requests; background parses still running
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
        FormRequest *request = m_http->startPost(address, requestBody(engine, encoded), cookie, referer);
        run->requests.append(request);
        connect(request, &FormRequest::finished, run,
                [this, run, engine, request](const QByteArray &body, bool complete, const QString &, bool) {
                    request->deleteLater();
                    onAnswer(run, engine, complete ? body : QByteArray());
                });
    }
}

void SearchDriver::onAnswer(Run *run, int engine, const QByteArray &body)
{
    if (body.size() < kBackgroundParseBytes) {
        deliver(run, engine, decodeAndParse(m_parser, engine, body));
        return;
    }
    // The watcher belongs to the run: when the search is superseded or the
    // driver goes, the watcher goes with it and the result is dropped.
    auto *watcher = new QFutureWatcher<QList<ResultRow>>(run);
    connect(watcher, &QFutureWatcherBase::finished, run, [this, run, engine, watcher] {
        watcher->deleteLater();
        deliver(run, engine, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(decodeAndParse, m_parser, engine, body));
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
