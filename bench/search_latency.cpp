// How long a global search takes until the rows of every live engine are in
// place, when one engine never answers and the others answer after different
// delays. The figure is that time over the slowest live engine's delay: 1.00
// would mean no time lost beyond waiting for that engine.

#include "search/searchdriver.h"
#include "sources/form/engines.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <array>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRuns = 5;
constexpr double kGoal = 1.10;
constexpr int kGiveUpMs = 20'000;
// Per engine: how long the server waits before answering; -1 never answers.
constexpr std::array<int, kEngineCount> kDelays = {-1, 300, 50, 600};

QByteArray samplePage(int engine)
{
    QFile file(QStringLiteral(MORLAVI_FIXTURES "/search/engine%1.html").arg(engine));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing sample page for engine %d", engine);
    return file.readAll();
}

// Milliseconds from the start of a search until every live engine's rows
// have arrived.
double oneSearch(SearchDriver &driver)
{
    int live = 0;
    for (int delay : kDelays)
        live += delay >= 0 ? 1 : 0;
    int arrived = 0;
    QElapsedTimer clock;
    qint64 doneNs = -1;
    QEventLoop loop;
    QObject context;
    QObject::connect(&driver, &SearchDriver::sourceRows, &context, [&](int engine, const QList<ResultRow> &) {
        if (kDelays.at(engine) >= 0 && ++arrived == live) {
            doneNs = clock.nsecsElapsed();
            loop.quit();
        }
    });
    QTimer::singleShot(kGiveUpMs, &context, [&] { loop.quit(); });
    clock.start();
    driver.GlobalSearch(u"地球"_s);
    loop.exec();
    driver.cancel(); // the silent engine is still open
    return doneNs < 0 ? kGiveUpMs : double(doneNs) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestServer server;
    if (!server.listen())
        qFatal("cannot listen on the loopback interface");
    qputenv("http_proxy", server.baseUrl().toUtf8());
    for (int engine = 0; engine < kEngineCount; ++engine) {
        TestResponse response = TestResponse::html(samplePage(engine));
        response.neverAnswer = kDelays.at(engine) < 0;
        response.delayMs = qMax(0, kDelays.at(engine));
        server.setResponse(siteAddress(engine).mid(7), "/index.php?m=vod-search", response);
    }

    const double slowest = *std::max_element(kDelays.cbegin(), kDelays.cend());
    SearchDriver driver;
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run)
        ratios.push_back(oneSearch(driver) / slowest);
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios.at(ratios.size() / 2);

    QTextStream(stdout) << "search_latency " << QString::number(ratio, 'f', 2)
                        << " goal<=" << QString::number(kGoal, 'f', 2) << ' ' << (ratio <= kGoal ? "ok" : "short")
                        << Qt::endl;
    return 0;
}
