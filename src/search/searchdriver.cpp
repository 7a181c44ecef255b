#include "searchdriver.h"

#include "net/requestobject.h"
#include "net/requestqueue.h"
#include "platform/platform.h"
#include "sources/api/apirequests.h"
#include "sources/sourcebook.h"
#include "sources/sourcekind.h"
#include "sources/sourcelist.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using sources::SourceState;

namespace {

// Rows of one answer mostly repeat a few categories and times: the rows share
// one copy of each, which a long list feels in its memory.
void shareRepeatedTexts(QList<ResultRow> &rows)
{
    QSet<QString> texts;
    const auto share = [&texts](QString &text) {
        const auto known = texts.constFind(text);
        if (known != texts.cend())
            text = *known;
        else
            texts.insert(text);
    };
    for (ResultRow &row : rows) {
        share(row.category);
        share(row.updateTime);
    }
}

sources::SearchAnswer parseWithKind(const sources::SourceKind &kind, const QByteArray &body)
{
    return kind.parseSearch(body);
}

// Cuts one answer of a source. A parse that fails on its way (out of memory
// on a huge page) gives no rows, like a failed answer: an exception must not
// leave the worker, since the watcher would rethrow it in the window's thread.
sources::SearchAnswer decodeAndParse(const SearchDriver::AnswerParser &parser,
                                     const std::shared_ptr<const sources::SourceKind> &kind, const QByteArray &body)
{
    try {
        sources::SearchAnswer answer = parser(*kind, body);
        shareRepeatedTexts(answer.rows);
        return answer;
    } catch (...) {
        return {};
    }
}

// The answer of decodeAndParse, cut on a thread of the parse pool.
sources::SearchAnswer parseInBackground(const SearchDriver::AnswerParser &parser,
                                        const std::shared_ptr<const sources::SourceKind> &kind, const QByteArray &body)
{
    // The parse threads yield to the window's thread: on a machine of two
    // cores, four big answers cut at once would otherwise hold back its
    // paints for a time slice or two.
    static thread_local const bool yielding = platform::lowerThisThreadPriority();
    Q_UNUSED(yielding);
    return decodeAndParse(parser, kind, body);
}

// Threads of their own for the parses, so that lowering their priority
// touches no other background work.
QThreadPool *parsePool()
{
    static QThreadPool pool;
    return &pool;
}

} // namespace

// How one source of a search fares: its rows so far and the pages it has.
struct SearchDriver::Outcome
{
    std::shared_ptr<const sources::SourceKind> kind;
    QElapsedTimer clock; // from the start of the source's first request
    QList<ResultRow> rows;
    bool truncated = false;
    int pages = 1;
    sources::SourceStatus status;
};

// Everything that belongs to one search: its requests and the background
// parses. It is the context object of every callback of the search, so once
// it is gone nothing of the search reaches the driver. While it exists no
// later search can get its address, which makes `run == m_run` a safe test
// for "still the current search".
class SearchDriver::Run : public QObject
{
public:
    using QObject::QObject;
    ~Run() override { cancelRequests(); }

    // Stops all traffic at once; the object itself goes later, since one of
    // its callbacks may be running.
    void abandon()
    {
        queue.clear();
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

    QString keyword;
    net::RequestQueue queue; // the requests not yet sent wait here
    QList<QPointer<FormRequest>> requests;
    QHash<int, Outcome> outcomes; // by position in the list
    int expected = 0;
    int answered = 0;
};

SearchDriver::SearchDriver(QObject *parent) : QObject(parent), m_http(new RequestObject(this)), m_parser(parseWithKind)
{
}

void SearchDriver::setAnswerParser(AnswerParser parser)
{
    m_parser = parser ? std::move(parser) : AnswerParser(parseWithKind);
}

void SearchDriver::setSourceBook(const SourceBook *book)
{
    m_book = book;
}

const QList<sources::Source> &SearchDriver::sources() const
{
    static const QList<sources::Source> defaults = sources::defaultSources();
    return m_book ? m_book->sources() : defaults;
}

int SearchDriver::enabledCount() const
{
    const QList<sources::Source> &list = sources();
    return int(std::count_if(list.cbegin(), list.cend(), [](const sources::Source &source) { return source.enabled; }));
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
    run->keyword = keyword;
    run->expected = enabledCount();

    // The sources' first pages queue up in list order: a long list never
    // has more than the queue's limit of requests open at once, and each
    // request's time limits count from when it is sent.
    const QList<sources::Source> &list = sources();
    for (int source = 0; source < list.size(); ++source) {
        if (!list.at(source).enabled)
            continue;
        Outcome &outcome = run->outcomes[source];
        outcome.kind = sources::makeSourceKind(list.at(source));
        run->queue.add([this, run, source] { ask(run, source, 1); });
    }
    if (run->expected == 0) {
        // Nothing to ask: the search ends on the next turn of the loop.
        QTimer::singleShot(0, run, [this, run] {
            if (run != m_run)
                return;
            m_run = nullptr;
            run->deleteLater();
            Q_EMIT searchFinished();
        });
    }
}

void SearchDriver::ask(Run *run, int source, int page)
{
    Outcome &outcome = run->outcomes[source];
    if (page == 1)
        outcome.clock.start();
    const sources::SourceKind &kind = *outcome.kind;
    const sources::SourceRequest wanted = kind.searchRequest(run->keyword, page);
    QString address = wanted.address;
    FormRequest *request = nullptr;
    if (wanted.isPost()) {
        QString cookie;  // empty: the request object sends its session cookie
        QString referer; // empty, and sent so
        request = m_http->startPost(address, QString::fromLatin1(wanted.body), cookie, referer);
    } else {
        request = m_http->startGet(address);
    }
    run->requests.append(request);
    connect(request, &FormRequest::finished, run,
            [this, run, source, page, request](const QByteArray &body, bool complete, const QString &, bool) {
                request->deleteLater();
                run->requests.removeAll(request);
                run->queue.finished();
                const SourceState state = complete
                                              ? SourceState::Answered
                                              : (request->timedOut() ? SourceState::TimedOut : SourceState::Refused);
                onAnswer(run, source, page, complete ? body : QByteArray(), state);
            });
}

void SearchDriver::onAnswer(Run *run, int source, int page, const QByteArray &body, SourceState state)
{
    const std::shared_ptr<const sources::SourceKind> kind = run->outcomes[source].kind;
    if (state != SourceState::Answered) {
        Outcome failed;
        failed.status.state = state;
        onParsed(run, source, page, failed);
        return;
    }
    const sources::SourceType stored = kind->source().type;
    const auto finish = [this, run, source, page, stored](const sources::SearchAnswer &answer) {
        Outcome parsed;
        parsed.rows = answer.rows;
        parsed.truncated = answer.truncated;
        parsed.pages = answer.pageCount;
        parsed.status.state = answer.isApiAnswer() ? SourceState::Answered : SourceState::NotApiAnswer;
        if (answer.isApiAnswer() && stored != sources::SourceType::Form && answer.dialect != stored)
            parsed.status.otherDialect = answer.dialect;
        onParsed(run, source, page, parsed);
    };
    if (body.size() < kBackgroundParseBytes) {
        finish(decodeAndParse(m_parser, kind, body));
        return;
    }
    // The watcher belongs to the run: when the search is superseded or the
    // driver goes, the watcher goes with it and the result is dropped.
    auto *watcher = new QFutureWatcher<sources::SearchAnswer>(run);
    connect(watcher, &QFutureWatcherBase::finished, run, [watcher, finish] {
        watcher->deleteLater();
        finish(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(parsePool(), parseInBackground, m_parser, kind, body));
}

void SearchDriver::onParsed(Run *run, int source, int page, const Outcome &parsed)
{
    if (run != m_run)
        return;
    Outcome &outcome = run->outcomes[source];
    const bool api = outcome.kind->source().type != sources::SourceType::Form;
    if (!outcome.status.otherDialect)
        outcome.status.otherDialect = parsed.status.otherDialect; // said once, whichever page showed it
    if (page == 1) {
        outcome.status.state = parsed.status.state;
        outcome.rows = parsed.rows;
        outcome.truncated = parsed.truncated;
        if (api && parsed.status.state == SourceState::Answered)
            outcome.pages = sources::pagesToFetch(parsed.pages);
    } else if (parsed.status.state == SourceState::Answered) {
        outcome.rows += parsed.rows;
        outcome.truncated = outcome.truncated || parsed.truncated;
    } else {
        // A later page that fails ends the source with the pages it has.
        outcome.pages = page - 1;
    }
    if (page < outcome.pages) {
        // Ahead of the sources still waiting: a source under way ends first.
        run->queue.addFirst([this, run, source, page] { ask(run, source, page + 1); });
        return;
    }
    outcome.status.hits = outcome.rows.size();
    outcome.status.milliseconds = outcome.clock.elapsed();
    deliver(run, source);
}

void SearchDriver::deliver(Run *run, int source)
{
    const Outcome outcome = run->outcomes.value(source);
    const bool last = ++run->answered == run->expected;

    // A slot may start a new search, cancel, or destroy the driver; after
    // each signal, go on only while this search is still the current one.
    QPointer<SearchDriver> self(this);
    Q_EMIT sourceRows(source, outcome.rows);
    if (!self || run != m_run)
        return;
    Q_EMIT sourceAnswered(source, int(outcome.rows.size()));
    if (!self || run != m_run)
        return;
    Q_EMIT sourceFinished(source, outcome.status, outcome.truncated);
    if (!self || run != m_run || !last)
        return;
    m_run = nullptr;
    run->deleteLater();
    Q_EMIT searchFinished();
}
