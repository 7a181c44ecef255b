// Update check: the favourites' check over 100 kept hits, spread over the
// four engines, whose pages each answer after 200 ms. The check reads
// UpdateCheck::kPagesAtOnce (6) pages at a time, so it cannot end before
// 100 / 6 × 0.2 s; the figure is its time from start to "finished" over
// that bound, the median of kRuns checks after an untimed one. The pages
// come from a loopback server on a thread of its own, through the program's
// one access manager.

#include "benchkit.h"

#include "library/updates/updatecheck.h"
#include "net/network.h"
#include "samplepages.h"
#include "sources/form/detailparsers.h"
#include "sources/form/engines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kGoal = 1.2;
constexpr int kGiveUpMs = 60'000;
constexpr int kHits = 100;
constexpr int kDelayMs = 200;

QString linkOf(int hit)
{
    return siteAddress(hit % kEngineCount) + u"/?m=vod-detail-id-%1.html"_s.arg(hit + 1);
}

int engineOf(const QString &link)
{
    for (int engine = 0; engine < kEngineCount; ++engine) {
        if (link.startsWith(siteAddress(engine) + u'/'))
            return engine;
    }
    return 0;
}

TestServer::Handler handler()
{
    QList<QByteArray> pages;
    for (int engine = 0; engine < kEngineCount; ++engine) {
        samplepages::Detail detail;
        detail.title = u"庆余年"_s;
        detail.synopsis = u"范闲历经家族、江湖、庙堂的种种考验与锤炼。"_s;
        for (int episode = 1; episode <= 40; ++episode) {
            detail.source1.append(u"第%1集$https://v.zy%2.example/share/%1"_s.arg(episode).arg(engine));
            detail.source2.append(u"第%1集$https://m3u8.zy%2.example/%1/index.m3u8"_s.arg(episode).arg(engine));
        }
        pages.append(samplepages::detailPage(engine, detail).toUtf8());
    }
    return [pages](const RecordedRequest &request) -> TestResponse {
        for (int engine = 0; engine < kEngineCount; ++engine) {
            if (request.host == siteAddress(engine).mid(7)) {
                TestResponse response = TestResponse::html(pages.at(engine));
                response.delayMs = kDelayMs;
                return response;
            }
        }
        return TestResponse::html({}, 404);
    };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::ServerThread server(handler());
    qputenv("http_proxy", server.baseUrl().toUtf8());
    const net::Network network;

    QStringList links;
    for (int hit = 0; hit < kHits; ++hit)
        links.append(linkOf(hit));
    int failures = 0;
    UpdateCheck check(network.manager(), [](const QString &link) -> PageRead::BodyParser {
        const int engine = engineOf(link);
        return [engine](const QByteArray &body) { return parseDetailPage(engine, QString::fromUtf8(body)); };
    });
    QObject::connect(
        &check, &UpdateCheck::hitRead, &check,
        [&failures](const QString &, const Expected<QList<favstate::SeenSource>> &seen) { failures += seen ? 0 : 1; });
    const auto oneCheck = [&] {
        QSignalSpy finished(&check, &UpdateCheck::finished);
        QElapsedTimer clock;
        clock.start();
        check.start(links);
        if (!finished.wait(kGiveUpMs))
            qFatal("the update check did not finish");
        if (failures > 0)
            qFatal("%d pages of the update check failed", failures);
        return double(clock.nsecsElapsed()) / 1e6;
    };
    (void)oneCheck();
    std::vector<double> times;
    for (int run = 0; run < bench::kRuns; ++run)
        times.push_back(oneCheck());
    const double boundMs = double(kHits) / UpdateCheck::kPagesAtOnce * kDelayMs;
    const double ratio = bench::median(times) / boundMs;
    bench::report(
        "update_check",
        u"%1 (%2ms, bound %3ms)"_s.arg(ratio, 0, 'f', 2).arg(bench::median(times), 0, 'f', 0).arg(boundMs, 0, 'f', 0),
        u"<=%1"_s.arg(kGoal, 0, 'f', 2), ratio <= kGoal);
    return 0;
}
