/*
 * Builds the shared fixtures of the window benchmarks: big search and detail pages in each
 * engine's format, a handler that serves them, a loopback server on its own thread, a child
 * process that keeps one core busy, and small helpers for medians, timing, closed ports, report
 * lines and child environments. bigSiteHandler builds every page once and captures the pages by
 * value, so each request only looks a page up and bumps the shared counters. ServerThread creates
 * and deletes its server inside the server thread through blocking queued calls, so baseUrl is set
 * once the constructor returns.
 */
#include "benchkit.h"

#include "platform/platform.h"
#include "samplepages.h"
#include "samplesite.h"
#include "sources/form/engines.h"

#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QProcess>
#include <QTcpServer>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace bench {

namespace {

QString detailPath(int id)
{
    return u"/?m=vod-detail-id-%1.html"_s.arg(id);
}

} // namespace

QByteArray bigSearchPage(int engine, int hits, qsizetype bytes)
{
    const auto itemOf = [engine](int i, const QString &pad) -> QString {
        const QString n = QString::number(i + 1);
        samplepages::Hit hit;
        hit.padding = pad;
        hit.updateTime = u"2024-05-"_s + QString::number(10 + i % 20);
        if (engine == 0) {
            hit.name = u"流浪<font color=\"red\">地球</font>第"_s + n + u"部"_s;
            hit.category = u"科幻片"_s;
            hit.detailPath = detailPath(i + 1);
        } else {
            // Only engine 3 puts an &nbsp; entity inside the name; the other engines get the plain
            // name.
            hit.name = engine == 3 ? u"庆余年&nbsp;第二季 第"_s + n + u"集"_s : u"庆余年第二季 第"_s + n + u"集"_s;
            hit.category = u"国产剧"_s;
            // The offset keeps detail ids apart across engines: engine 2, hit 0 gives id 200001,
            // while engine 0 uses i + 1.
            hit.detailPath = detailPath(engine * 100'000 + i + 1);
        }
        return samplepages::searchItem(engine, hit);
    };
    return samplepages::paddedPage(samplepages::searchHead(engine), samplepages::searchTail(engine), hits, bytes,
                                   itemOf)
        .toUtf8();
}

QByteArray bigDetailPage(int engine, int entriesPerSource, qsizetype bytes)
{
    samplepages::Detail detail;
    detail.title = u"庆余年"_s;
    detail.posterUrl = siteAddress(engine) + u"/poster/1.gif"_s;
    detail.synopsis = u"范闲历经家族、江湖、庙堂的种种考验与锤炼，书写了精彩人生。"_s;
    const QString middle = samplepages::detailMiddle(engine);
    const int items = 2 * entriesPerSource;
    const auto itemOf = [&](int i, const QString &pad) -> QString {
        const bool m3u8 = i >= entriesPerSource;
        const int episode = (m3u8 ? i - entriesPerSource : i) + 1;
        const QString address = m3u8 ? u"https://m3u8.zy%1.example/20240516/%2/index.m3u8"_s.arg(engine).arg(episode)
                                     : u"https://v.zy%1.example/share/%2"_s.arg(engine).arg(episode);
        // The episode is zero-padded to five digits, so episode 7 reads "第00007集$" followed by its
        // address.
        const QString entry = u"第%1集$"_s.arg(episode, 5, 10, QLatin1Char('0')) + address;
        // The middle markup goes in once, before the first m3u8 entry, so it separates the two
        // play sources.
        return (i == entriesPerSource ? middle : QString()) + samplepages::detailEntry(engine, entry, pad);
    };
    // The middle's bytes are taken off the target because the padding does not account for them,
    // which keeps the whole page near `bytes`.
    return samplepages::paddedPage(samplepages::detailHead(engine, detail), samplepages::detailTail(engine), items,
                                   bytes - middle.toUtf8().size(), itemOf)
        .toUtf8();
}

TestServer::Handler bigSiteHandler(std::shared_ptr<SiteCounts> counts)
{
    QList<QByteArray> searchPages;
    for (int engine = 0; engine < kEngineCount; ++engine)
        searchPages.append(bigSearchPage(engine, kHitsPerEngine, kSearchPageBytes));
    const QList<int> detailEngines = {0, kDetailEngine};
    QHash<QString, QByteArray> details; // by host
    for (int engine : detailEngines)
        details.insert(siteAddress(engine).mid(7), bigDetailPage(engine, kEntriesPerSource, kDetailPageBytes));
    // `counts` may be null, and the handler then serves pages without counting them.
    return [searchPages, details, counts](const RecordedRequest &request) -> TestResponse {
        for (int engine = 0; engine < kEngineCount; ++engine) {
            if (request.host == siteAddress(engine).mid(7) && request.path == "/index.php?m=vod-search") {
                if (counts)
                    ++counts->searches;
                return TestResponse::html(searchPages.at(engine));
            }
        }
        const auto detail = details.constFind(request.host);
        // Any detail id under a served host gets the same big page.
        if (detail != details.cend() && request.path.startsWith("/?m=vod-detail-id-")) {
            if (counts)
                ++counts->details;
            return TestResponse::html(*detail);
        }
        // The notice server says nothing, so that no message box comes up.
        if (request.host == u"notice.example"_s)
            return TestResponse::html({}, 404);
        return samplesite::sampleSiteAnswer(request);
    };
}

ServerThread::ServerThread(TestServer::Handler handler)
{
    m_thread.setObjectName(u"bench server"_s);
    m_thread.start();
    auto context = std::make_unique<QObject>();
    context->moveToThread(&m_thread);
    // Capturing `handler` by reference is sound only because BlockingQueuedConnection waits until
    // the lambda has run. The constructor must not run on m_thread itself, or the call deadlocks.
    QMetaObject::invokeMethod(
        context.get(),
        [this, &handler] {
            m_server = new TestServer;
            m_server->setHandler(std::move(handler));
            if (!m_server->listen())
                qFatal("cannot listen on the loopback interface");
            m_baseUrl = m_server->baseUrl();
        },
        Qt::BlockingQueuedConnection);
    // The temporary context is deleted later, in the server thread that now owns it.
    QMetaObject::invokeMethod(context.release(), &QObject::deleteLater);
}

ServerThread::~ServerThread()
{
    auto context = std::make_unique<QObject>();
    context->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        context.get(), [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(context.release(), &QObject::deleteLater);
    m_thread.quit();
    m_thread.wait();
}

BusyCore::BusyCore()
{
    // A shell loop that only counts, one core's worth of work, and ends by
    // itself once this process is gone, however it ends.
    m_process.start(u"/bin/sh"_s, {u"-c"_s, u"while kill -0 $PPID 2>/dev/null; do i=0; "
                                            u"while [ $i -lt 20000 ]; do i=$((i+1)); done; done"_s});
    if (!m_process.waitForStarted())
        qFatal("cannot start the busy process");
}

BusyCore::~BusyCore()
{
    m_process.kill();
    m_process.waitForFinished();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle value: {1,2,3,4} gives index 2, the value 3.
    return values[values.size() / 2];
}

qint64 residentKb()
{
    return platform::residentKb();
}

qint64 threadCpuNs()
{
    return platform::threadCpuNs();
}

QString closedAddress()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        qFatal("cannot listen on the loopback interface");
    const quint16 port = probe.serverPort();
    // Closing the probe leaves the port with no listener, so connections to it are refused.
    probe.close();
    return u"http://127.0.0.1:%1"_s.arg(port);
}

void report(const char *name, const QString &figure, const QString &goal, bool ok)
{
    // No space follows "goal", so a line reads, for example, "big_lists 1.20 goal<=1.50 ok".
    QTextStream(stdout) << name << ' ' << figure << " goal" << goal << ' ' << (ok ? "ok" : "short") << Qt::endl;
}

void choosePlatform()
{
    // A variable that is set but empty is also replaced with offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QProcessEnvironment childEnvironment(const QString &proxy)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Unlike choosePlatform, this keeps a QT_QPA_PLATFORM that is present but empty.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *name : {"http_proxy", "HTTP_PROXY"})
        env.insert(QString::fromLatin1(name), proxy);
    // Removing the https, all and no_proxy variables makes every plain http request go through
    // `proxy`, with no host exempted.
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace bench
