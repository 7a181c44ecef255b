// How fast the result-page parsers cut a big page, measured against the
// cheapest possible pass over the same text: one QString::indexOf scan for a
// marker that does not occur. Prints one line per page kind: the median over
// five runs of the ratio parse time / scan time, each run timing both as the
// fastest of five repetitions that start with the page in the caches. The
// parse time ends when the rows are there; freeing them is not counted.

#include "platform/platform.h"
#include "samplepages.h"
#include "sources/form/engines.h"
#include "sources/form/resultparsers.h"

#include <QString>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kPageBytes = 5 * 1024 * 1024;
// As many hits as one answer may give: the parsers stop at that cap.
constexpr int kItems = int(kMaxRowsPerAnswer);
constexpr int kRuns = 5;
constexpr int kRepetitions = 5;
constexpr double kGoal = 3.0;
// Looked for in the baseline scan; no page below holds it.
constexpr QStringView kAbsentMarker = u"xing_vb9\">";
// Where results go that nobody reads, so that the work is not left out.
volatile qsizetype g_sink = 0;

// One engine's answer of kItems hits, padded to about kPageBytes.
QString bigPage(int engine)
{
    return samplepages::paddedPage(samplepages::searchHead(engine), samplepages::searchTail(engine), kItems, kPageBytes,
                                   [engine](int i, const QString &pad) -> QString {
                                       const QString n = QString::number(i);
                                       samplepages::Hit hit;
                                       hit.detailPath = u"/?m=vod-detail-id-"_s + n + u".html"_s;
                                       hit.padding = pad;
                                       if (engine == 0) {
                                           hit.name = u"流浪<font color=\"red\">地球</font>第"_s + n + u"部"_s;
                                           hit.category = u"科幻片"_s;
                                           hit.updateTime = u"2024-05-16"_s;
                                       } else {
                                           hit.name = u"庆余年第二季 第"_s + n + u"集"_s;
                                           hit.category = u"国产剧"_s;
                                           hit.updateTime = u"2024-04-0"_s + QString::number(i % 9 + 1);
                                       }
                                       return samplepages::searchItem(engine, hit);
                                   });
}

// Processor time of this thread, so that other programs on a busy machine
// disturb the figures less than they would wall-clock time.
qint64 threadTimeNs()
{
    return platform::threadCpuNs();
}

template <typename Work> qint64 timeNs(Work &&work)
{
    const qint64 start = threadTimeNs();
    work();
    return threadTimeNs() - start;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The fastest of a few repetitions: what the work costs when nothing else on
// the machine gets in its way. Before each one an untimed scan brings the
// page into the caches, so that scan and parse start alike.
template <typename Work> qint64 bestNs(const QString &page, Work &&work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < kRepetitions; ++i) {
        g_sink = page.indexOf(kAbsentMarker);
        best = std::min(best, work());
    }
    return best;
}

// The ratio of a parse to a baseline scan, median of kRuns runs. A parse is
// timed until its rows are there; freeing them afterwards is not its cost.
template <typename Parse> double ratioOf(const QString &page, Parse &&parse, qsizetype expectedRows)
{
    if (parse(page).size() != expectedRows)
        qFatal("the benchmark page gives the wrong number of rows");
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 scan = bestNs(page, [&] { return timeNs([&] { g_sink = page.indexOf(kAbsentMarker); }); });
        const qint64 cut = bestNs(page, [&] {
            QList<ResultRow> rows;
            return timeNs([&] { rows = parse(page); });
        });
        ratios.push_back(double(cut) / double(qMax<qint64>(scan, 1)));
    }
    return median(ratios);
}

void report(QTextStream &out, const char *name, double ratio)
{
    out << name << ' ' << QString::number(ratio, 'f', 2) << " goal<=" << QString::number(kGoal, 'f', 2) << ' '
        << (ratio <= kGoal ? "ok" : "short") << Qt::endl;
}

} // namespace

int main()
{
    QTextStream out(stdout);
    const QString list = bigPage(1);
    const QString table = bigPage(0);
    const QString site = siteAddress(1);
    report(out, "parse_throughput_list",
           ratioOf(
               list, [&](const QString &page) { return ParseListPage(page, site, NameStep::Plain); }, kItems));
    report(out, "parse_throughput_table",
           ratioOf(
               table, [](const QString &page) { return ParseTablePage(page); }, kItems));
    return 0;
}
