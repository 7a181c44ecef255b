#include "detailparsers.h"

#include "text/getbetween.h"
#include "text/markerfind.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

// The string table is a resource of the core library; a static library only
// brings it along when something asks for it by name.
static void initStringTable()
{
    Q_INIT_RESOURCE(core);
}

namespace {

// Markers of engine 0.
const QString kPosterBlockStart0 = u"<!--图片开始-->"_s;
const QString kPosterBlockEnd0 = u"<!--图片结束-->"_s;
const QString kPosterStart0 = u"<img src=\""_s;
const QString kQuote = u"\""_s;
const QString kSynopsisStart0 = u"<!--简介开始-->"_s;
const QString kSynopsisEnd0 = u"<!--简介结束-->"_s;
const QString kSource1Start0 = u"<!--前yjyun-->"_s;
const QString kSource1End0 = u"<!--后yjyun-->"_s;
const QString kSource2Start0 = u"<!--前yjm3u8-->"_s;
const QString kSource2End0 = u"<!--后yjm3u8-->"_s;
const QString kSeparator0 = u"value="_s;

// Markers shared by engines 1 to 3.
const QString kPosterMarker = u"<div class=\"vodImg\">"_s;
const QString kPosterRegionEnd = u"alt="_s;
const QString kPosterStart = u"src=\""_s;
const QString kBlockEnd = u"</ul>"_s;
const QString kItemSeparator = u"<input type="_s;
const QString kItemEnd = u"</li>"_s;

// What sets the three engines apart: the synopsis and the headings of the
// two play blocks.
struct ListEngine
{
    QString source1Start;
    QString source2Start;
};

QString posterOfListPage(QStringView page)
{
    const QStringView region = getBetweenView(page, kPosterMarker, kPosterRegionEnd);
    return GetBetween(region, kPosterStart, kQuote);
}

// The play sources of engines 1 to 3: list items that follow a check box.
void cutListSources(QStringView page, const ListEngine &engine, DetailPage &result)
{
    const QString marker = entryMarker();
    const bool cut1 = cutEntries(getBetweenView(page, engine.source1Start, kBlockEnd), kItemSeparator, marker, kItemEnd,
                                 result.source1);
    const bool cut2 = cutEntries(getBetweenView(page, engine.source2Start, kBlockEnd), kItemSeparator, marker, kItemEnd,
                                 result.source2);
    result.truncated = cut1 || cut2;
}

QString readEntryMarker()
{
    initStringTable();
    QFile file(u":/STRINGTABLE/101"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // A table entry is one line; a line end left by an editor is not part of it.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

} // namespace

bool cutEntries(QStringView block, QStringView separator, QStringView entryStart, QStringView entryEnd,
                QStringList &source)
{
    if (block.isEmpty() || separator.isEmpty())
        return false;
    qsizetype at = findMarker(block, separator);
    while (at >= 0) {
        if (source.size() >= kMaxEntriesPerSource)
            return true;
        const qsizetype from = at + separator.size();
        const qsizetype next = findMarker(block, separator, from);
        const QStringView piece = next >= 0 ? block.sliced(from, next - from) : block.sliced(from);
        source.append(GetBetween(piece, entryStart, entryEnd));
        at = next;
    }
    return false;
}

QString entryMarker()
{
    static const QString marker = readEntryMarker();
    return marker;
}

DetailPage parseDetailPage0(QStringView page)
{
    DetailPage result;
    const QStringView posterBlock = getBetweenView(page, kPosterBlockStart0, kPosterBlockEnd0);
    result.posterUrl = GetBetween(posterBlock, kPosterStart0, kQuote);
    result.synopsis = GetBetween(page, kSynopsisStart0, kSynopsisEnd0);
    const bool cut1 =
        cutEntries(getBetweenView(page, kSource1Start0, kSource1End0), kSeparator0, kQuote, kQuote, result.source1);
    const bool cut2 =
        cutEntries(getBetweenView(page, kSource2Start0, kSource2End0), kSeparator0, kQuote, kQuote, result.source2);
    result.truncated = cut1 || cut2;
    return result;
}

DetailPage parseDetailPage1(QStringView page)
{
    DetailPage result;
    result.posterUrl = posterOfListPage(page);
    result.synopsis = GetBetween(page, u"<span style=\"font-size:12px\">"_s, u"</span>"_s);
    cutListSources(page, {u"kuyun</span>"_s, u"ckm3u8</span>"_s}, result);
    return result;
}

DetailPage parseDetailPage2(QStringView page)
{
    DetailPage result;
    result.posterUrl = posterOfListPage(page);
    result.synopsis = GetBetween(page, u"<!--介绍开始-->"_s, u"<!--介绍结束-->"_s);
    // The colons of the headings are full-width (U+FF1A).
    cutListSources(page, {u"<h3>来源：131zy</h3>"_s, u"<h3>来源：131m3u8</h3>"_s}, result);
    return result;
}

DetailPage parseDetailPage3(QStringView page)
{
    DetailPage result;
    result.posterUrl = posterOfListPage(page);
    // The synopsis counts only inside the region between the two comments,
    // whose markers hold a blank on each side.
    const QStringView region = getBetweenView(page, u"<!-- 开始 -->"_s, u"<!-- 结束 -->"_s);
    result.synopsis = GetBetween(region, u"<div class=\"vodplayinfo\">"_s, u"</div>"_s);
    cutListSources(page, {u"<h3>播放类型：kuyun</h3>"_s, u"<h3>播放类型：ckm3u8</h3>"_s}, result);
    return result;
}

DetailPage parseDetailPage(int engine, QStringView page)
{
    switch (engine) {
    case 1:
        return parseDetailPage1(page);
    case 2:
        return parseDetailPage2(page);
    case 3:
        return parseDetailPage3(page);
    default:
        return parseDetailPage0(page);
    }
}
