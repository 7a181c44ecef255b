// Merging: turning "合并同名" on after a search in the window over 24 API
// sources with 400 hits each (JSON and XML in turn, one page each). Every
// source holds the same 400 titles, so the merged list has 400 rows of 24
// hits each.
//
// merging: the processor time of the window's thread to handle the click on
// "合并同名" (the list regrouped by title and the choice saved in
// morlavi.ini), as a share of the time to parse the search's 24 answers (the
// same bytes, cut by each source's own parser on this thread, in the same
// run). Beside it, the paint of the list that follows, and a repaint of the
// same list with nothing changed: any change of the list costs a paint. The first toggle is
// untimed; then kRuns toggles on (each after one off), and both figures are
// medians. The window is drawn on the platform QT_QPA_PLATFORM names
// (offscreen where it names none); the server runs on a thread of its own.

#include "benchkit.h"
#include "windowticks.h"

#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "app/windows/startup.h"
#include "sampleapi.h"
#include "search/searchdriver.h"
#include "sources/sourcekind.h"
#include "sources/sourcelist.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using sources::Source;
using sources::SourceType;

namespace {

constexpr double kGoalShare = 0.05;
constexpr int kGiveUpMs = 60'000;
constexpr int kSources = 24;
constexpr int kHits = 400;

const auto kKeyword = u"庆余年"_s;

QString hostOf(int source)
{
    return u"merge%1.example"_s.arg(source);
}

SourceType dialectOf(int source)
{
    return source % 2 ? SourceType::Xml : SourceType::Json;
}

QList<Source> sourceList()
{
    QList<Source> list;
    for (int source = 0; source < kSources; ++source)
        list.append(Source{u"merge%1"_s.arg(source), u"接口%1"_s.arg(source), dialectOf(source), 0,
                           u"http://"_s + hostOf(source) + u"/api.php/provide/vod/"_s, true});
    return list;
}

// The answers, by source: the same titles everywhere, each source with ids
// of its own.
QList<QByteArray> answers()
{
    QList<QByteArray> all;
    for (int source = 0; source < kSources; ++source) {
        QList<sources::SampleTitle> titles;
        for (int i = 0; i < kHits; ++i) {
            sources::SampleTitle title;
            title.id = QString::number(source * 10'000 + i + 1);
            title.name = u"%1 第%2部"_s.arg(kKeyword).arg(i + 1);
            title.category = i % 2 ? u"国产剧"_s : u"动作片"_s;
            title.updateTime = u"2024-05-16 12:00:00"_s;
            title.remark = u"更新至%1集"_s.arg(i % 40 + 1);
            titles.append(title);
        }
        all.append(sources::sampleSearchAnswer(dialectOf(source), titles, kKeyword, 1, kHits));
    }
    return all;
}

TestServer::Handler handler(const QList<QByteArray> &bodies)
{
    return [bodies](const RecordedRequest &request) -> TestResponse {
        for (int source = 0; source < kSources; ++source) {
            if (request.host == hostOf(source))
                return TestResponse::html(bodies.at(source));
        }
        return TestResponse::html({}, 404);
    };
}

// Processor time of this thread to parse every answer with its source's kind.
qint64 parseNs(const QList<Source> &list, const QList<QByteArray> &bodies)
{
    qint64 rows = 0;
    const qint64 start = bench::threadCpuNs();
    for (int source = 0; source < kSources; ++source)
        rows += sources::makeSourceKind(list.at(source))->parseSearch(bodies.at(source)).rows.size();
    const qint64 ns = bench::threadCpuNs() - start;
    if (rows != qint64(kSources) * kHits)
        qFatal("the answers gave %lld rows", rows);
    return ns;
}

} // namespace

int main(int argc, char **argv)
{
    bench::choosePlatform();
    setUpProcess();
    QApplication app(argc, argv);
    const QList<QByteArray> bodies = answers();
    const bench::ServerThread server(handler(bodies));
    qputenv("http_proxy", server.baseUrl().toUtf8());

    QTemporaryDir folder;
    const QList<Source> list = sourceList();
    if (!sources::writeSourceList(sources::listFilePath(folder.path()), list))
        qFatal("cannot write the source list");
    FrmMain *window = openMainWindow(folder.path());
    auto *search = window->findChild<SearchDriver *>();
    auto *button = window->findChild<QPushButton *>(u"Command2"_s);
    auto *merge = window->findChild<QPushButton *>(u"mergeButton"_s);
    if (!search || !button || !merge || search->enabledCount() != kSources)
        qFatal("the window does not search the benchmark's sources");
    QSignalSpy notice(window, &FrmMain::noticeCheckFinished);
    if (!notice.wait(kGiveUpMs))
        qFatal("the notice check did not end");
    if (merge->isChecked())
        merge->click();
    window->text1()->setText(kKeyword);
    QSignalSpy finished(search, &SearchDriver::searchFinished);
    button->click();
    if (!finished.wait(kGiveUpMs) || window->resultModel()->rowCount() != kSources * kHits)
        qFatal("the search did not give every hit");
    if (!bench::waitForPaint(window->listView1()->viewport(), kGiveUpMs))
        qFatal("the result list was not painted");

    // The click's own handling (the list regrouped, the choice saved), and
    // the list's paint after it.
    struct Toggle
    {
        double clickNs;
        double paintNs;
    };
    const auto toggle = [&] {
        const qint64 start = bench::threadCpuNs();
        merge->click();
        const qint64 clicked = bench::threadCpuNs();
        if (!bench::waitForPaint(window->listView1()->viewport(), kGiveUpMs))
            qFatal("the result list was not painted");
        return Toggle{double(clicked - start), double(bench::threadCpuNs() - clicked)};
    };
    (void)toggle();
    (void)toggle();
    std::vector<double> merging, painting, repainting, parsing;
    for (int run = 0; run < bench::kRuns; ++run) {
        parsing.push_back(double(parseNs(list, bodies)));
        const Toggle on = toggle();
        merging.push_back(on.clickNs);
        painting.push_back(on.paintNs);
        // The same list painted again, nothing changed: what any paint of it costs.
        const qint64 start = bench::threadCpuNs();
        if (!bench::waitForPaint(window->listView1()->viewport(), kGiveUpMs))
            qFatal("the result list was not painted");
        repainting.push_back(double(bench::threadCpuNs() - start));
        if (window->resultModel()->rowCount() != kHits)
            qFatal("the merged list does not hold one row per title");
        (void)toggle();
    }
    const double share = bench::median(merging) / bench::median(parsing);
    bench::report(
        "merging",
        u"%1% (merge %2ms parse %3ms; then the list's paint %4ms, a repaint of it %5ms)"_s.arg(share * 100, 0, 'f', 1)
            .arg(bench::median(merging) / 1e6, 0, 'f', 2)
            .arg(bench::median(parsing) / 1e6, 0, 'f', 1)
            .arg(bench::median(painting) / 1e6, 0, 'f', 1)
            .arg(bench::median(repainting) / 1e6, 0, 'f', 1),
        u"<=%1%"_s.arg(kGoalShare * 100, 0, 'f', 0), share <= kGoalShare);
    delete window;
    return 0;
}
