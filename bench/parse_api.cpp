// How fast the collection API's search answers are read, measured against
// the reader underneath: QJsonDocument::fromJson over a JSON answer, and one
// QXmlStreamReader pass (readNext to the end) over an XML answer, of the
// same bytes. Each answer holds as many hits as one answer may give, padded
// to about 5 MB with play-group names the search does not read. Prints one
// line per dialect: the median over kRuns runs of the ratio parse time /
// reader time, each run timing both, one after the other, as the fastest of
// kRepetitions repetitions. The parse time ends when the rows are there;
// freeing them is not counted.

#include "platform/platform.h"
#include "sampleapi.h"
#include "sources/api/apianswer.h"
#include "sources/api/apisearch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype kAnswerBytes = 5 * 1024 * 1024;
constexpr int kItems = int(sources::kMaxAnswerRows);
constexpr int kRuns = 5;
constexpr int kRepetitions = 5;
constexpr double kGoal = 1.5;
// Where results go that nobody reads, so that the work is not left out.
volatile qsizetype g_sink = 0;

QByteArray bigAnswer(sources::SourceType dialect)
{
    // The answer's bytes without the padding, to size the padding per item.
    const auto titlesWith = [](int padding) {
        QList<sources::SampleTitle> titles;
        titles.reserve(kItems);
        for (int i = 0; i < kItems; ++i) {
            const QString n = QString::number(i + 1);
            sources::SampleTitle title;
            title.id = n;
            title.name = u"庆余年第二季 第"_s + n + u"集"_s;
            title.category = i % 2 ? u"国产剧"_s : u"科幻片"_s;
            title.updateTime = u"2024-05-1"_s + QString::number(i % 10) + u" 12:00:00"_s;
            title.remark = i % 3 ? u"更新至"_s + n + u"集"_s : QString();
            title.groups = {{u"m3u8"_s + QString(padding, u'x'), {}}};
            titles.append(title);
        }
        return titles;
    };
    const qsizetype bare = sources::sampleSearchAnswer(dialect, titlesWith(0), {}, 1, kItems).size();
    const int padding = int(qMax<qsizetype>(0, (kAnswerBytes - bare) / kItems));
    return sources::sampleSearchAnswer(dialect, titlesWith(padding), {}, 1, kItems);
}

qint64 threadTimeNs()
{
    return platform::threadCpuNs();
}

// The fastest of a few repetitions of `timed`, which returns its own time.
template <typename Timed> qint64 bestNs(Timed &&timed)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < kRepetitions; ++i)
        best = std::min(best, timed());
    return best;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Read, typename Parse> double ratioOf(const QByteArray &body, Read &&read, Parse &&parse)
{
    if (parse(body).rows.size() != kItems)
        qFatal("the benchmark answer gives the wrong number of rows");
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 reader = bestNs([&] {
            const qint64 start = threadTimeNs();
            read(body);
            return threadTimeNs() - start;
        });
        const qint64 parsed = bestNs([&] {
            sources::SearchAnswer answer;
            const qint64 start = threadTimeNs();
            answer = parse(body);
            return threadTimeNs() - start;
        });
        ratios.push_back(double(parsed) / double(qMax<qint64>(reader, 1)));
    }
    return median(ratios);
}

void report(QTextStream &out, const char *name, double ratio, qsizetype bytes)
{
    out << name << ' ' << QString::number(ratio, 'f', 2) << " (" << QString::number(double(bytes) / 1048576, 'f', 1)
        << "MB) goal<=" << QString::number(kGoal, 'f', 2) << ' ' << (ratio <= kGoal ? "ok" : "short") << Qt::endl;
}

} // namespace

int main()
{
    QTextStream out(stdout);
    const QString api = u"http://api.example/api.php/provide/vod/"_s;
    const QByteArray json = bigAnswer(sources::SourceType::Json);
    const QByteArray xml = bigAnswer(sources::SourceType::Xml);
    report(out, "parse_api_json",
           ratioOf(
               json, [](const QByteArray &body) { g_sink = QJsonDocument::fromJson(body).object().size(); },
               [&](const QByteArray &body) { return sources::parseJsonSearch(body, api); }),
           json.size());
    report(out, "parse_api_xml",
           ratioOf(
               xml,
               [](const QByteArray &body) {
                   QXmlStreamReader reader(body);
                   qsizetype tokens = 0;
                   while (!reader.atEnd()) {
                       reader.readNext();
                       ++tokens;
                   }
                   g_sink = tokens;
               },
               [&](const QByteArray &body) { return sources::parseXmlSearch(body, api); }),
           xml.size());
    return 0;
}
