// Many sources at once: a search in the window over the four engines and 56
// API sources, 60 in all. Four API sources refuse the connection, four never
// answer, and the other 48 answer after 50 to 800 ms per page, with 200 hits
// each over two pages (JSON and XML in turn); the engines answer their
// sample pages after 100 to 550 ms. The search sends its requests through
// its queue, which holds the number in flight to its limit.
//
// many_sources: the time from the click on "全局搜索" until the result list
// has been painted with the rows of every live source, over the slowest live
// source's own time (its two pages' delays). The silent sources are still
// open then: the search need not have finished.
// many_sources_stall: the longest gap between two ticks of a 5 ms timer in
// the window's thread over that span, beside the idle window's over as long.
// Both are measured while a second process keeps one core busy.
//
// The first search is untimed; then kRuns of each, and each figure is a
// median. The server runs on a thread of its own.

#include "benchkit.h"
#include "windowticks.h"

#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "app/windows/startup.h"
#include "sampleapi.h"
#include "search/searchdriver.h"
#include "sources/form/engines.h"
#include "sources/sourcelist.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using sources::Source;
using sources::SourceType;

namespace {

constexpr double kGoal = 1.15;
constexpr int kGiveUpMs = 60'000;
constexpr int kApiSources = 56;
constexpr int kRefusing = 4;
constexpr int kSilentOnes = 4;
constexpr int kHitsPerSource = 200;
constexpr int kPages = 2;
constexpr std::array<int, kEngineCount> kEngineDelays = {100, 250, 400, 550};
// Per API source: its delay per page in milliseconds; kRefused and kSilent
// mark the ones that refuse the connection and never answer.
constexpr int kRefused = -1;
constexpr int kSilent = -2;
constexpr int kSlowestMs = 800;

int apiDelay(int api)
{
    if (api < kRefusing)
        return kRefused;
    if (api < kRefusing + kSilentOnes)
        return kSilent;
    const int first = kRefusing + kSilentOnes;
    const int live = kApiSources - first;
    return 50 + (api - first) * (kSlowestMs - 50) / (live - 1);
}

const auto kKeyword = u"庆余年"_s;

QString apiHost(int api)
{
    return u"api%1.example"_s.arg(api);
}

QList<sources::SampleTitle> titlesOf(int api)
{
    QList<sources::SampleTitle> titles;
    for (int i = 0; i < kHitsPerSource; ++i) {
        sources::SampleTitle title;
        title.id = QString::number(i + 1);
        title.name = u"%1 第%2部 %3"_s.arg(kKeyword).arg(i + 1).arg(api);
        title.category = i % 2 ? u"国产剧"_s : u"动作片"_s;
        title.updateTime = u"2024-05-16 12:00:00"_s;
        title.remark = u"更新至%1集"_s.arg(i % 40 + 1);
        titles.append(title);
    }
    return titles;
}

QByteArray samplePage(int engine)
{
    QFile file(QStringLiteral(MORLAVI_FIXTURES "/search/engine%1.html").arg(engine));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample page for engine %d", engine);
    return file.readAll();
}

SourceType dialectOf(int api)
{
    return api % 2 ? SourceType::Xml : SourceType::Json;
}

TestServer::Handler manySourcesHandler()
{
    std::array<QByteArray, kEngineCount> enginePages;
    for (int engine = 0; engine < kEngineCount; ++engine)
        enginePages[engine] = samplePage(engine);
    // Both pages of every live source, made up front.
    QList<std::array<QByteArray, kPages>> answers;
    for (int api = 0; api < kApiSources; ++api) {
        const QList<sources::SampleTitle> titles = titlesOf(api);
        std::array<QByteArray, kPages> pages;
        for (int page = 0; page < kPages; ++page)
            pages[page] =
                sources::sampleSearchAnswer(dialectOf(api), titles, kKeyword, page + 1, kHitsPerSource / kPages);
        answers.append(pages);
    }
    return [enginePages, answers](const RecordedRequest &request) -> TestResponse {
        for (int engine = 0; engine < kEngineCount; ++engine) {
            if (request.host == siteAddress(engine).mid(7) && request.path == "/index.php?m=vod-search") {
                TestResponse response = TestResponse::html(enginePages.at(engine));
                response.delayMs = kEngineDelays.at(engine);
                return response;
            }
        }
        for (int api = 0; api < kApiSources; ++api) {
            if (request.host != apiHost(api))
                continue;
            const QUrlQuery query(QUrl(QString::fromUtf8(request.path)));
            const int page = std::clamp(query.queryItemValue(u"pg"_s).toInt(), 1, kPages);
            TestResponse response = TestResponse::html(answers.at(api).at(page - 1));
            response.neverAnswer = apiDelay(api) == kSilent;
            response.delayMs = std::max(0, apiDelay(api));
            return response;
        }
        return TestResponse::html({}, 404);
    };
}

QList<Source> sourceList(const QString &refusedAddress)
{
    QList<Source> list = sources::defaultSources();
    for (int api = 0; api < kApiSources; ++api) {
        const QString address = apiDelay(api) == kRefused ? refusedAddress : u"http://"_s + apiHost(api);
        list.append(Source{u"api%1"_s.arg(api), u"接口%1"_s.arg(api), dialectOf(api), 0,
                           address + u"/api.php/provide/vod/"_s, true});
    }
    return list;
}

bool isLive(int source)
{
    return source < kEngineCount || apiDelay(source - kEngineCount) >= 0;
}

struct Span
{
    double ms;
    double longestGapMs;
};

Span oneSearch(FrmMain *window, SearchDriver *search, QPushButton *button, bench::TickGaps &ticks)
{
    int liveCount = 0;
    for (int source = 0; source < kEngineCount + kApiSources; ++source)
        liveCount += isLive(source) ? 1 : 0;
    QSet<int> answered;
    qsizetype rows = 0;
    QEventLoop loop;
    QObject context;
    QObject::connect(search, &SearchDriver::sourceRows, &context, [&](int source, const QList<ResultRow> &got) {
        if (!isLive(source))
            return;
        if (got.isEmpty())
            qFatal("live source %d gave no rows", source);
        answered.insert(source);
        rows += got.size();
        if (answered.size() == liveCount)
            loop.quit();
    });
    QTimer::singleShot(kGiveUpMs, &context, [&] { loop.exit(1); });
    QElapsedTimer clock;
    ticks.start();
    clock.start();
    button->click();
    if (loop.exec() != 0)
        qFatal("the live sources did not all answer");
    if (!bench::waitForPaint(window->listView1()->viewport(), kGiveUpMs))
        qFatal("the result list was not painted");
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double gap = ticks.stop();
    if (window->resultModel()->rowCount() != rows)
        qFatal("the list does not hold the live sources' rows");
    return {ms, gap};
}

double idle(bench::TickGaps &ticks, double lengthMs)
{
    QEventLoop loop;
    ticks.start();
    QTimer::singleShot(int(lengthMs), &loop, &QEventLoop::quit);
    loop.exec();
    return ticks.stop();
}

} // namespace

int main(int argc, char **argv)
{
    bench::choosePlatform();
    setUpProcess();
    QApplication app(argc, argv);
    const bench::ServerThread server(manySourcesHandler());
    qputenv("http_proxy", server.baseUrl().toUtf8());
    // The refusing sources are asked directly, not through the loopback server.
    qputenv("no_proxy", "127.0.0.1");

    QTemporaryDir folder;
    const QString refused = bench::closedAddress();
    if (!sources::writeSourceList(sources::listFilePath(folder.path()), sourceList(refused)))
        qFatal("cannot write the source list");
    FrmMain *window = openMainWindow(folder.path());
    auto *search = window->findChild<SearchDriver *>();
    auto *button = window->findChild<QPushButton *>(u"Command2"_s);
    if (!search || !button || search->enabledCount() != kEngineCount + kApiSources)
        qFatal("the window does not search the benchmark's sources");
    QSignalSpy notice(window, &FrmMain::noticeCheckFinished);
    if (!notice.wait(kGiveUpMs))
        qFatal("the notice check did not end");
    window->text1()->setText(kKeyword);

    // A second process keeps one core busy through every measured span.
    const bench::BusyCore busy;
    bench::TickGaps ticks;
    (void)oneSearch(window, search, button, ticks);
    std::vector<double> ratios, gaps, idles;
    for (int run = 0; run < bench::kRuns; ++run) {
        const Span span = oneSearch(window, search, button, ticks);
        ratios.push_back(span.ms / (kPages * kSlowestMs));
        gaps.push_back(span.longestGapMs);
        idles.push_back(idle(ticks, span.ms));
    }
    const double ratio = bench::median(ratios);
    bench::report("many_sources",
                  QString::number(ratio, 'f', 2) + u" (slowest live source %1ms)"_s.arg(kPages * kSlowestMs),
                  u"<=%1"_s.arg(kGoal, 0, 'f', 2), ratio <= kGoal);
    const double gap = bench::median(gaps);
    const double idleGap = bench::median(idles);
    bench::report("many_sources_stall", u"%1ms (idle %2ms)"_s.arg(gap, 0, 'f', 1).arg(idleGap, 0, 'f', 1),
                  u"<=idle+%1ms"_s.arg(bench::kStallGoalMs, 0, 'f', 0), gap - idleGap <= bench::kStallGoalMs);
    delete window;
    return 0;
}
