// How fast the result-page parsers cut a big page, measured against the
// cheapest possible pass over the same text: one QString::indexOf scan for a
// marker that does not occur. Prints one line per page kind: the median over
// five runs of the ratio parse time / scan time, each run timing both as the
// fastest of five repetitions that start with the page in the caches. The
// parse time ends when the rows are there; freeing them is not counted.

#include "platform/platform.h"
#include "search/engines.h"
#include "search/resultparsers.h"

#include <QString>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kPageBytes = 5 * 1024 * 1024;
constexpr int kItems = 20'000;
constexpr int kRuns = 5;
constexpr int kRepetitions = 5;
constexpr double kGoal = 4.0;
// Looked for in the baseline scan; no page below holds it.
constexpr QStringView kAbsentMarker = u"xing_vb9\">";
// Where results go that nobody reads, so that the work is not left out.
volatile qsizetype g_sink = 0;

// Pads each item with spaces inside an empty span so that the whole page,
// encoded as UTF-8, comes close to kPageBytes.
QString buildPage(const QString &head, const QString &tail, const auto &itemOf)
{
    const qsizetype fixedBytes = head.toUtf8().size() + tail.toUtf8().size();
    const qsizetype perItem = (kPageBytes - fixedBytes) / kItems;
    QString page = head;
    page.reserve(kPageBytes);
    for (int i = 0; i < kItems; ++i) {
        const QString bare = itemOf(i, QString());
        const qsizetype pad = qMax<qsizetype>(0, perItem - bare.toUtf8().size());
        page += itemOf(i, QString(pad, u' '));
    }
    page += tail;
    return page;
}

QString listPage()
{
    const QString head = u"<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body>\n"
                         "<div class=\"xing_vb\"><ul>\n"
                         "<li><span class=\"tt\"></span><span class=\"xing_vb1\">影片名称</span>"
                         "<span class=\"xing_vb2\">影片类别</span><span class=\"xing_vb3\">更新时间</span></li>\n"_s;
    const QString tail = u"</ul></div>\n<div class=\"pages\">共20000条 <a href=\"/?page=2\">下一页</a></div>\n"
                         "</body></html>\n"_s;
    return buildPage(head, tail, [](int i, const QString &pad) -> QString {
        const QString n = QString::number(i);
        const QString time = i % 3 == 0 ? u"<span class=\"xing_vb7\">2024-05-16</span>"_s
                                        : u"<span class=\"xing_vb6\">2024-04-0"_s + QString::number(i % 9 + 1)
                                              + u"</span>"_s;
        return u"<li><span class=\"tt\">"_s + pad + u"</span><span class=\"xing_vb4\"><a href=\"/?m=vod-detail-id-"_s
               + n + u".html\" target=\"_blank\">庆余年第二季 第"_s + n + u"集</a></span>"
               "<span class=\"xing_vb5\">国产剧</span>"_s + time + u"</li>\n"_s;
    });
}

QString tablePage()
{
    const QString head = u"<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body>\n<table>\n"
                         "<!--影片列表开始-->\n<tr class=\"head\"><td>影片名称</td><td>影片类别</td><td>播放器</td>"
                         "<td>大小</td><td>更新时间</td></tr>\n"_s;
    const QString tail = u"<!--影片列表结束-->\n</table>\n</body></html>\n"_s;
    return buildPage(head, tail, [](int i, const QString &pad) -> QString {
        const QString n = QString::number(i);
        return u"<tr class=\"row\"><td class=\"l\">"_s + pad + u"<a href=\"/?m=vod-detail-id-"_s + n
               + u".html\" target=\"_blank\">流浪<font color=\"red\">地球</font>第"_s + n
               + u"部</a></td><td><a href=\"/?m=vod-type-id-5.html\" target=\"_blank\">科幻片</a></td>"
                 "<td>m3u8</td><td>1.2G</td><td class=\"t\">2024-05-16</td></tr>\n"_s;
    });
}

// Processor time of this thread, so that other programs on a busy machine
// disturb the figures less than they would wall-clock time.
qint64 threadTimeNs()
{
    return platform::threadCpuNs();
}

template <typename Work>
qint64 timeNs(Work &&work)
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
template <typename Work>
qint64 bestNs(const QString &page, Work &&work)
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
template <typename Parse>
double ratioOf(const QString &page, Parse &&parse, qsizetype expectedRows)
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
    const QString list = listPage();
    const QString table = tablePage();
    const QString site = siteAddress(1);
    report(out, "parse_throughput_list", ratioOf(list, [&](const QString &page) {
               return ParseListPage(page, site, NameStep::Plain);
           }, kItems));
    report(out, "parse_throughput_table", ratioOf(table, [](const QString &page) {
               return ParseTablePage(page);
           }, kItems + 1));
    return 0;
}
