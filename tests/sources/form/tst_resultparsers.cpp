/*
 * Checks the search-result page parsers of the four engines against hand-worked sample pages,
 * small crafted pages, huge hostile pages and random text. A slow reference cutter in the
 * anonymous namespace rebuilds the expected rows straight from split and GetBetween. Several tests
 * demand exact agreement between that cutter and ParseTablePage, ParseListPage or parseResultPage.
 * Engine 0 pages are read as a table between two comment markers, engines 1 to 3 as a list between
 * the heading row and the pager, and engine 3 also strips its names. Each _data slot builds rows
 * of page and expected result, and the test slot of the same name fetches them by column name.
 */
#include "sources/form/engines.h"
#include "sources/form/resultparsers.h"
#include "text/getbetween.h"

#include "fixtures.h"
#include "resultrowstring.h"

#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

using Rows = QList<ResultRow>;

// Argument order is name, category, update time, link, and every expected row in the tables below
// is written in that order.
ResultRow row(const QString &name, const QString &category, const QString &updateTime, const QString &link)
{
    return ResultRow{name, category, updateTime, link};
}

// One address per engine index. The sample-page rows expect parseResultPage links to start with
// these, so they must equal the addresses the engines use.
const QString kSite0 = u"http://zy0.example"_s;
const QString kSite1 = u"http://zy1.example"_s;
const QString kSite2 = u"http://zy2.example"_s;
const QString kSite3 = u"http://zy3.example"_s;

QString detail(const QString &site, int id)
{
    return site + u"/?m=vod-detail-id-"_s + QString::number(id) + u".html"_s;
}

// Pieces of engine-0 pages.
const QString kTableHead = u"<html><body><table>\n<!--影片列表开始-->\n"_s;
// The head carries the start comment and the tail the end comment that bound the region the table
// cutter reads.
const QString kTableTail = u"<!--影片列表结束-->\n</table></body></html>"_s;
// Pieces of list pages.
const QString kListHead =
    u"<ul>\n<li><span class=\"xing_vb1\">影片名称</span><span class=\"xing_vb3\">更新时间</span></li>\n"_s;
// The head ends with the 更新时间 heading that starts the list region, and the tail holds the pager
// div that ends it, so a listOf page holds exactly the given items.
const QString kListTail = u"</ul>\n<div class=\"pages\">共1条</div>"_s;

// Wraps raw table rows so they sit inside the list region.
QString tableOf(const QString &rows)
{
    return kTableHead + rows + kTableTail;
}

// Wraps raw list items between the heading row and the pager.
QString listOf(const QString &items)
{
    return kListHead + items + kListTail;
}

// The rows of a page cut the plain, slow way, straight from their
// definition: QString::split for rows, cells and items, GetBetween for every
// field. The parsers must agree with it on any page.
Rows referenceTablePage(const QString &page)
{
    Rows rows;
    // The region between the two comments is split at each <tr. Piece 0 is whatever precedes the
    // first row, so the loop starts at 1.
    const QStringList tableRows = GetBetween(page, u"<!--影片列表开始-->"_s, u"<!--影片列表结束-->"_s).split(u"<tr"_s);
    for (qsizetype i = 1; i < tableRows.size(); ++i) {
        const QStringList cells = tableRows.at(i).split(u"<td"_s);
        // A piece without <td splits into one cell and gives no row, so separator rows vanish.
        if (cells.size() < 2)
            continue;
        ResultRow r;
        // The name joins the link text up to the first < with the first red highlight. So 前<font
        // color="red">中</font>后 gives 前中 and 后 is lost; a name that starts with a tag has empty
        // link text.
        r.name = GetBetween(cells.at(1), u"target=\"_blank\">"_s, u"<"_s)
                 + GetBetween(cells.at(1), u"<font color=\"red\">"_s, u"<"_s);
        // The site is prefixed to any href, absolute ones included, and with no href the link is
        // the bare site.
        r.link = kSite0 + GetBetween(cells.at(1), u"<a href=\""_s, u"\""_s);
        // The category is read only when a second cell exists; it is then always bracketed, giving
        // [] when the marker is absent.
        if (cells.size() > 2)
            r.category = u"["_s + GetBetween(cells.at(2), u"target=\"_blank\">"_s, u"<"_s) + u"]"_s;
        // The time lives in the fifth <td piece. Dropping one character first skips a leading >:
        // the piece ' class="t">2024-01-01</td>' yields 2024-01-01, but '>2024</td>尾' loses its
        // own > and reads 尾 after </td>.
        if (cells.size() > 5)
            r.updateTime = GetBetween(cells.at(5).mid(1), u">"_s, u"<"_s);
        rows.append(r);
    }
    return rows;
}

// Reference cut for list pages: the items between the heading row and the pager, with the site
// prefixed and the name cut by the given step.
Rows referenceListPage(const QString &page, const QString &site, NameStep step)
{
    Rows rows;
    // Splitting at <li><span makes piece 0 the text before the first item, which is skipped; a
    // bare <li> does not start an item.
    const QStringList items =
        GetBetween(page, u"更新时间</span></li>"_s, u"<div class=\"pages\""_s).split(u"<li><span"_s);
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QString &item = items.at(i);
        ResultRow r;
        if (step == NameStep::Plain) {
            // A plain name ends at the first <, so 前<b>后 gives 前.
            r.name = GetBetween(item, u"target=\"_blank\">"_s, u"<"_s);
        } else {
            // Engine-3 names run to </a> and keep any inner tags.
            r.name = GetBetween(item, u"target=\"_blank\">"_s, u"</a>"_s);
            // Only the lowercase entity is removed, in one pass: &NBSP; stays, and &nb&nbsp;sp;
            // becomes &nbsp;.
            r.name.remove(u"&nbsp;"_s);
            // Each code in this order is tested against the current name, and a match replaces the
            // name with the text after its first >. After FF2F0F strips <font
            // color="#FF2F0F">FF3F05</font> to FF3F05, the FF3F05 test matches that text and the
            // cut finds no >, leaving an empty name.
            for (const QString &code : {u"FF2F0F"_s, u"FF0000"_s, u"FF3F05"_s}) {
                if (r.name.contains(code))
                    r.name = GetBetween(r.name, u">"_s, u"<"_s);
            }
        }
        // Unlike the table cutter, the list category gets no brackets.
        r.category = GetBetween(item, u"xing_vb5\">"_s, u"<"_s);
        // The test is > 0 and not >= 0, so a xing_vb6 marker at the item's first character is
        // ignored. For the item xing_vb6">一</span>xing_vb7">二 the time is 二.
        r.updateTime = item.indexOf(u"xing_vb6\">"_s) > 0 ? GetBetween(item, u"xing_vb6\">"_s, u"<"_s)
                                                          : GetBetween(item, u"xing_vb7\">"_s, u"<"_s);
        // As in the table, the site is always prefixed, even to an absolute address.
        r.link = site + GetBetween(item, u"<a href=\""_s, u"\""_s);
        rows.append(r);
    }
    return rows;
}

// What an engine's parser must give for a page: the reference cut, within the
// cap of one answer.
Rows referenceRows(int engine, const QString &page)
{
    // Engine 0 uses the table cut, engine 3 the stripping name step, and the other engines plain
    // list names.
    const Rows rows =
        engine == 0 ? referenceTablePage(page)
                    : referenceListPage(page, siteAddress(engine), engine == 3 ? NameStep::Engine3 : NameStep::Plain);
    // Keeps the first kMaxRowsPerAnswer rows in page order and leaves a shorter list unchanged.
    return rows.mid(0, kMaxRowsPerAnswer);
}

} // namespace

// Each private slot is one QtTest case, fed by the _data slot of the same name where one exists.
class TestResultParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixtures_data();
    void fixtures();
    void tablePage_data();
    void tablePage();
    void listPage_data();
    void listPage();
    void engine3Names_data();
    void engine3Names();
    void dispatchByEngine_data();
    void dispatchByEngine();
    void truncatedPagesGiveFewerRows_data();
    void truncatedPagesGiveFewerRows();
    void hostilePages_data();
    void hostilePages();
    void cutKeepsFirstRows();
    void agreesWithPlainCutting();
    void randomTextNeverBreaks();
};

// The sample pages of the four engines, each row worked out by hand.
void TestResultParsers::fixtures_data()
{
    // Each row names an engine, a sample file under search/ in the fixtures, and the rows its
    // parser must give in page order.
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Rows>("expected");

    QTest::newRow("engine 0") << 0 << u"engine0.html"_s
                              << Rows{
                                     // the heading row is a table row like any other
                                     row({}, u"[]"_s, u"更新时间"_s, kSite0),
                                     row(u"流浪地球2"_s, u"[科幻片]"_s, u"2024-05-16"_s, detail(kSite0, 18201)),
                                     // the text after the highlight is lost
                                     row(u"流浪地球"_s, u"[科幻片]"_s, u"2024-05-15"_s, detail(kSite0, 18202)),
                                     row(u"地球"_s, u"[纪录片]"_s, u"2024-05-14"_s, detail(kSite0, 18203)),
                                     // an absolute address still gets the site in front
                                     row(u"地球最后的夜晚"_s, u"[剧情片]"_s, u"2024-05-13"_s,
                                         kSite0 + detail(kSite0, 18204)),
                                     row(u"地球之极·侣行"_s, {}, {}, detail(kSite0, 18205)),
                                     row(u"蓝色星球"_s, u"[]"_s, {}, detail(kSite0, 18206)),
                                     // "<td>": dropping its first character loses the time
                                     row(u"地球改造计划"_s, u"[动画片]"_s, {}, detail(kSite0, 18207)),
                                     row(u"地球停转之日"_s, u"[科幻片]"_s, u"2024-05-09"_s, kSite0),
                                     // a second link-text marker ends the name at once
                                     row({}, u"[剧情片]"_s, u"2024-05-08"_s, detail(kSite0, 18209)),
                                 };
    // The last two items lack some markers yet still give rows, with empty fields and the bare
    // site as link.
    QTest::newRow("engine 1") << 1 << u"engine1.html"_s
                              << Rows{
                                     row(u"庆余年第二季"_s, u"国产剧"_s, u"2024-05-16"_s, detail(kSite1, 3101)),
                                     row(u"庆余年"_s, u"国产剧"_s, u"2024-05-16"_s, detail(kSite1, 3102)),
                                     row(u"庆余年 番外篇"_s, u"国产剧"_s, {}, detail(kSite1, 3103)),
                                     row(u"庆余年（粤语版）"_s, u"港台剧"_s, u"2024-04-01"_s,
                                         kSite1 + detail(kSite1, 3104)),
                                     // the first time marker at the item's first character does not count
                                     row(u"庆余年 花絮"_s, u"综艺"_s, u"2024-03-02"_s, detail(kSite1, 3105)),
                                     row({}, u"预告片"_s, u"2024-02-01"_s, kSite1),
                                     row({}, {}, {}, kSite1),
                                 };
    // Engine 2 uses the same list parser as engine 1, with its own site prefixed.
    QTest::newRow("engine 2") << 2 << u"engine2.html"_s
                              << Rows{
                                     row(u"三体"_s, u"国产剧"_s, u"2023-01-30"_s, detail(kSite2, 52)),
                                     row(u"三体 动画版"_s, u"动漫"_s, u"2024-05-11"_s, detail(kSite2, 53)),
                                     row(u"三体：地球往事"_s, {}, u"2024-03-21"_s, detail(kSite2, 54)),
                                     // the same hit twice gives two rows
                                     row(u"三体"_s, u"国产剧"_s, u"2023-01-30"_s, detail(kSite2, 52)),
                                 };
    // The last item has no </a>, so its name runs on to the end of the list region, markup
    // included. In 人世间, the capital entity and the lowercase colour both survive the stripping.
    QTest::newRow("engine 3")
        << 3 << u"engine3.html"_s
        << Rows{
               row(u"繁花"_s, u"国产剧"_s, u"2024-01-10"_s, detail(kSite3, 701)),
               row(u"狂飙"_s, u"国产剧"_s, u"2023-02-01"_s, detail(kSite3, 702)),
               row(u"新"_s, u"国产剧"_s, u"2024-05-02"_s, detail(kSite3, 703)),
               row(u"<b>漫长的季节</b>HD"_s, u"国产剧"_s, u"2023-05-20"_s, detail(kSite3, 704)),
               row(u"人世间&NBSP;<font color=\"#ff0000\">热</font>"_s, u"国产剧"_s, u"2022-03-01"_s,
                   detail(kSite3, 705)),
               row(u"FF0000号档案"_s, u"悬疑片"_s, u"2021-07-07"_s, detail(kSite3, 706)),
               row({}, u"纪录片"_s, u"2020-01-01"_s, detail(kSite3, 707)),
               row(u"未完的标题</span><span class=\"xing_vb5\">动漫</span></li>\n</ul>\n</div>\n"_s, u"动漫"_s, {},
                   detail(kSite3, 708)),
           };
}

void TestResultParsers::fixtures()
{
    QFETCH(int, engine);
    QFETCH(QString, file);
    QFETCH(Rows, expected);
    // parseResultPage picks the parser by engine index.
    const Rows rows = parseResultPage(engine, fixtures::text(u"search/"_s + file));
    QCOMPARE(rows, expected);
    // Every link must map back to the engine that produced it through GetEngineIndex.
    for (const ResultRow &r : rows)
        QCOMPARE(GetEngineIndex(r.link), engine);
}

void TestResultParsers::tablePage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<Rows>("expected");

    // A well-formed row with five cells; hitRow is what it must give, with the category bracketed
    // and the site before the relative href.
    const QString hit = u"<tr><td class=\"l\"><a href=\"/v/1.html\" target=\"_blank\">甲</a></td>"
                        "<td><a href=\"/t/1.html\" target=\"_blank\">乙</a></td><td>丙</td><td>丁</td>"
                        "<td class=\"t\">2024-01-01</td></tr>\n"_s;
    const ResultRow hitRow = row(u"甲"_s, u"[乙]"_s, u"2024-01-01"_s, kSite0 + u"/v/1.html"_s);

    QTest::newRow("empty page") << QString() << Rows{};
    // Without the start comment the region is never found, even though the end comment is there.
    QTest::newRow("no list start") << (hit + kTableTail) << Rows{};
    QTest::newRow("one hit") << tableOf(hit) << Rows{hitRow};
    // Only the copy between the markers is read; the copies before and after give nothing.
    QTest::newRow("rows outside the list are not read") << (hit + kTableHead + hit + kTableTail + hit) << Rows{hitRow};
    // Without an end comment the region runs to the page end, so both rows count.
    QTest::newRow("no list end: to the end of the page") << (kTableHead + hit + hit) << Rows{hitRow, hitRow};
    // The expected rows rely on a cut also ending at a repeat of its own start marker, not only at
    // its end marker.
    QTest::newRow("second list start ends the list")
        << (kTableHead + hit + u"<!--影片列表开始-->"_s + hit + kTableTail) << Rows{hitRow};
    // The separator row has no <td, so it gives no row.
    QTest::newRow("row without cells gives nothing") << tableOf(u"<tr class=\"sep\"></tr>\n"_s + hit) << Rows{hitRow};
    QTest::newRow("text before the first row is skipped")
        << tableOf(u"<td><a href=\"/x\" target=\"_blank\">不是行</a></td>"_s + hit) << Rows{hitRow};
    QTest::newRow("plain, highlight, plain")
        << tableOf(u"<tr><td><a href=\"/v/2\" target=\"_blank\">前<font color=\"red\">中</font>后</a></td></tr>"_s)
        << Rows{row(u"前中"_s, {}, {}, kSite0 + u"/v/2"_s)};
    // The link text is empty because < follows the marker at once, and only the first red
    // highlight is added: empty plus 一.
    QTest::newRow("only the first highlight")
        << tableOf(u"<tr><td>target=\"_blank\"><font color=\"red\">一</font><font color=\"red\">二</font></td></tr>"_s)
        << Rows{row(u"一"_s, {}, {}, kSite0)};
    QTest::newRow("highlight without link text")
        << tableOf(u"<tr><td><font color=\"red\">红</font></td></tr>"_s) << Rows{row(u"红"_s, {}, {}, kSite0)};
    // Two cells: the category is read, but there is no fifth cell and so no time.
    QTest::newRow("two cells: no time") << tableOf(u"<tr><td>a<td>target=\"_blank\">类</tr>"_s)
                                        << Rows{row({}, u"[类]"_s, {}, kSite0)};
    QTest::newRow("category without marker")
        << tableOf(u"<tr><td>a</td><td>电影</td></tr>"_s) << Rows{row({}, u"[]"_s, {}, kSite0)};
    // The fifth piece is ' x>2024</td></tr>'; dropping the space still leaves the >, so the time
    // is 2024.
    QTest::newRow("fifth cell: first character dropped")
        << tableOf(u"<tr><td><td><td><td><td x>2024</td></tr>"_s) << Rows{row({}, u"[]"_s, u"2024"_s, kSite0)};
    QTest::newRow("fifth cell starting with >")
        << tableOf(u"<tr><td><td><td><td><td>2024</td>尾</tr>"_s) << Rows{row({}, u"[]"_s, u"尾"_s, kSite0)};
    // The fifth piece is only '>', and dropping it leaves nothing to cut.
    QTest::newRow("fifth cell of one character")
        << tableOf(u"<tr><td><td><td><td><td>"_s) << Rows{row({}, u"[]"_s, {}, kSite0)};
    // The split gives an empty fifth piece, and the sixth, holding x>y<, is never looked at.
    QTest::newRow("empty fifth cell") << tableOf(u"<tr><td><td><td><td><td<td>x>y<"_s)
                                      << Rows{row({}, u"[]"_s, {}, kSite0)};
    // The fifth piece is '>>'; after dropping one there is nothing past the remaining >, so the
    // time is empty.
    QTest::newRow("sixth cell not read") << tableOf(u"<tr><td><td><td><td><td>><td x>2024</td></tr>"_s)
                                         << Rows{row({}, u"[]"_s, {}, kSite0)};
    QTest::newRow("link ends at the next quote")
        << tableOf(u"<tr><td><a href=\"/v/3.html\" target=\"_blank\">丙</a></td></tr>"_s)
        << Rows{row(u"丙"_s, {}, {}, kSite0 + u"/v/3.html"_s)};
    // With no closing quote the link takes the rest of the cell, up to the end of the list region.
    QTest::newRow("link without closing quote") << tableOf(u"<tr><td><a href=\"/v/4.html</td></tr>\n"_s)
                                                << Rows{row({}, {}, {}, kSite0 + u"/v/4.html</td></tr>\n"_s)};
    // The first quote after the marker is the one opening the second href, so the link is /v/5.
    QTest::newRow("second link marker ends the link")
        << tableOf(u"<tr><td><a href=\"/v/5<a href=\"/v/6\"></td></tr>"_s) << Rows{row({}, {}, {}, kSite0 + u"/v/5"_s)};
    // Cells before any <tr sit in piece 0, and the three <tr pieces have no cells.
    QTest::newRow("cells before rows, rows without cells")
        << (kTableHead + u"<td>x<td>y<tr><tr><tr>"_s + kTableTail) << Rows{};
}

void TestResultParsers::tablePage()
{
    QFETCH(QString, page);
    QFETCH(Rows, expected);
    // ParseTablePage takes no site, yet the expected links carry kSite0.
    QCOMPARE(ParseTablePage(page), expected);
}

void TestResultParsers::listPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<Rows>("expected");

    // A well-formed item with category and first time marker; hitRow is its expected row, with the
    // category unbracketed.
    const QString hit = u"<li><span class=\"tt\"></span><span class=\"xing_vb4\"><a href=\"/v/1.html\" "
                        "target=\"_blank\">甲</a></span><span class=\"xing_vb5\">乙</span>"
                        "<span class=\"xing_vb6\">2024-01-01</span></li>\n"_s;
    const ResultRow hitRow = row(u"甲"_s, u"乙"_s, u"2024-01-01"_s, kSite1 + u"/v/1.html"_s);

    QTest::newRow("empty page") << QString() << Rows{};
    // Without the heading row the list region is never found.
    QTest::newRow("no heading row") << (hit + kListTail) << Rows{};
    QTest::newRow("one hit") << listOf(hit) << Rows{hitRow};
    // The pager ends the region, so the item after it is not read.
    QTest::newRow("items after the pager are not read") << listOf(hit) + hit << Rows{hitRow};
    QTest::newRow("no pager: to the end of the page") << (kListHead + hit + hit) << Rows{hitRow, hitRow};
    QTest::newRow("second heading ends the list")
        << (kListHead + hit + u"更新时间</span></li>"_s + hit + kListTail) << Rows{hitRow};
    // A bare <li> is not an item start.
    QTest::newRow("no items") << listOf(u"<li>没有结果</li>"_s) << Rows{};
    QTest::newRow("first time marker") << listOf(u"<li><span xing_vb6\">一</span>"_s)
                                       << Rows{row({}, {}, u"一"_s, kSite1)};
    QTest::newRow("second time marker") << listOf(u"<li><span xing_vb7\">二</span>"_s)
                                        << Rows{row({}, {}, u"二"_s, kSite1)};
    // xing_vb6 wins whenever it occurs past the item's first character, even after xing_vb7.
    QTest::newRow("first wins over second")
        << listOf(u"<li><span xing_vb7\">二</span>xing_vb6\">一<"_s) << Rows{row({}, {}, u"一"_s, kSite1)};
    QTest::newRow("first time marker at the first character")
        << listOf(u"<li><spanxing_vb6\">一</span>xing_vb7\">二</span>"_s) << Rows{row({}, {}, u"二"_s, kSite1)};
    // The ignored first-character marker and no second marker give an empty time.
    QTest::newRow("first time marker only at the first character")
        << listOf(u"<li><spanxing_vb6\">一</span>"_s) << Rows{row({}, {}, {}, kSite1)};
    QTest::newRow("first time marker at the second character")
        << listOf(u"<li><span xing_vb6\">一</span>xing_vb7\">二</span>"_s) << Rows{row({}, {}, u"一"_s, kSite1)};
    QTest::newRow("no brackets around the category")
        << listOf(u"<li><span class=\"xing_vb5\">剧</span>"_s) << Rows{row({}, u"剧"_s, {}, kSite1)};
    QTest::newRow("second category marker ends the category")
        << listOf(u"<li><span class=\"xing_vb5\">动作xing_vb5\">片</span>"_s) << Rows{row({}, u"动作"_s, {}, kSite1)};
    // The site goes before an absolute href too, doubling it.
    QTest::newRow("absolute address still prefixed")
        << listOf(u"<li><span><a href=\"http://zy1.example/v.html\">x</a>"_s)
        << Rows{row({}, {}, {}, kSite1 + kSite1 + u"/v.html"_s)};
    QTest::newRow("no link marker: bare site")
        << listOf(u"<li><span>target=\"_blank\">名</span>"_s) << Rows{row(u"名"_s, {}, {}, kSite1)};
    // A plain name stops at the first tag inside the link text.
    QTest::newRow("name ends at any tag")
        << listOf(u"<li><span>target=\"_blank\">前<b>后</b></a>"_s) << Rows{row(u"前"_s, {}, {}, kSite1)};
    // Items with no markers still give one row each, with the bare site as link.
    QTest::newRow("empty items") << listOf(u"<li><span<li><span<li><span"_s)
                                 << Rows{row({}, {}, {}, kSite1), row({}, {}, {}, kSite1), row({}, {}, {}, kSite1)};
    // Neither item holds the whole link-text marker, so both names are empty.
    QTest::newRow("markers split across items") << listOf(u"<li><span>target=\"_bl<li><spanank\">名<"_s)
                                                << Rows{row({}, {}, {}, kSite1), row({}, {}, {}, kSite1)};
}

void TestResultParsers::listPage()
{
    QFETCH(QString, page);
    QFETCH(Rows, expected);
    // The plain name step with kSite1 is checked here; engine-3 names are checked separately
    // below.
    QCOMPARE(ParseListPage(page, kSite1, NameStep::Plain), expected);
}

void TestResultParsers::engine3Names_data()
{
    QTest::addColumn<QString>("linkText"); // what follows the link-text marker in the item
    QTest::addColumn<QString>("expected");

    // Each case puts the link text after the link-text marker of one list item and checks only the
    // engine-3 name.
    QTest::newRow("plain") << u"琅琊榜</a>"_s << u"琅琊榜"_s;
    QTest::newRow("entities removed, tags kept") << u"<i>琅琊榜</i>&nbsp;&nbsp;全集</a>"_s << u"<i>琅琊榜</i>全集"_s;
    QTest::newRow("capital entity kept") << u"琅琊榜&NBSP;</a>"_s << u"琅琊榜&NBSP;"_s;
    // One removal pass joins &nb and sp; into a fresh &nbsp;, which stays.
    QTest::newRow("entity pieces joined by the removal") << u"&nb&nbsp;sp;</a>"_s << u"&nbsp;"_s;
    QTest::newRow("colour FF2F0F") << u"前<font color=\"#FF2F0F\">琅琊榜</font>后</a>"_s << u"琅琊榜"_s;
    QTest::newRow("colour FF0000") << u"<font color=\"#FF0000\">琅琊榜</font></a>"_s << u"琅琊榜"_s;
    QTest::newRow("colour FF3F05") << u"<font color=\"#FF3F05\">琅琊榜</font></a>"_s << u"琅琊榜"_s;
    QTest::newRow("small-letter colour not stripped")
        << u"<font color=\"#ff0000\">榜</font></a>"_s << u"<font color=\"#ff0000\">榜</font>"_s;
    // The name contains FF0000 but has no >, so the cut leaves nothing.
    QTest::newRow("code in the text without a tag") << u"色号FF0000</a>"_s << QString();
    QTest::newRow("stripped once") << u"<font color=\"#FF2F0F\">榜</font></a>"_s << u"榜"_s;
    QTest::newRow("stripped text holds a later code") << u"<font color=\"#FF2F0F\">FF3F05</font></a>"_s << QString();
    QTest::newRow("stripped text holds an earlier code")
        << u"<font color=\"#FF3F05\">FF2F0F</font></a>"_s << u"FF2F0F"_s;
    // The cut after the first > also stops at a second >, giving a.
    QTest::newRow("cut at the next > as well") << u"<font color=\"#FF0000\">a>b</font></a>"_s << u"a"_s;
    // The entity is removed first, which makes FF0000 whole, so the colour test matches and the
    // name is cut.
    QTest::newRow("entity inside a code") << u"<font color=\"#FF&nbsp;0000\">榜</font></a>"_s << u"榜"_s;
    QTest::newRow("empty link text") << u"</a>"_s << QString();
    // Without </a> the name runs to the pager, taking the rest of the item and the </ul> of the
    // list tail.
    QTest::newRow("no closing tag: rest of the item") << u"榜<span>"_s << u"榜<span></ul>\n"_s;
    QTest::newRow("second link-text marker ends it") << u"甲target=\"_blank\">乙</a>"_s << u"甲"_s;
}

void TestResultParsers::engine3Names()
{
    QFETCH(QString, linkText);
    QFETCH(QString, expected);
    // The page holds one item linking to /v/9.html, so both the name and the link can be checked.
    const QString page = listOf(u"<li><span><a href=\"/v/9.html\" target=\"_blank\">"_s + linkText);
    const Rows rows = ParseListPage(page, kSite3, NameStep::Engine3);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().name, expected);
    QCOMPARE(rows.first().link, kSite3 + u"/v/9.html"_s);
}

void TestResultParsers::dispatchByEngine_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("page");
    QTest::addColumn<Rows>("expected");

    // A table page and a list page, each with one hit, are fed to every engine.
    const QString table = tableOf(u"<tr><td><a href=\"/t\" target=\"_blank\">表</a></td></tr>"_s);
    const QString list = listOf(u"<li><span><a href=\"/l\" target=\"_blank\">列&nbsp;</a>"_s);
    QTest::newRow("engine 0 reads tables") << 0 << table << Rows{row(u"表"_s, {}, {}, kSite0 + u"/t"_s)};
    // The list page has no table start comment, so engine 0 finds nothing.
    QTest::newRow("engine 0 ignores lists") << 0 << list << Rows{};
    // Engines 1 and 2 keep &nbsp; in the name; only engine 3 strips it.
    QTest::newRow("engine 1 reads lists") << 1 << list << Rows{row(u"列&nbsp;"_s, {}, {}, kSite1 + u"/l"_s)};
    QTest::newRow("engine 2 reads lists") << 2 << list << Rows{row(u"列&nbsp;"_s, {}, {}, kSite2 + u"/l"_s)};
    QTest::newRow("engine 3 strips names") << 3 << list << Rows{row(u"列"_s, {}, {}, kSite3 + u"/l"_s)};
    QTest::newRow("engine 3 ignores tables") << 3 << table << Rows{};
    // Engine indices outside 0..3 give no rows.
    QTest::newRow("no engine -1") << -1 << list << Rows{};
    QTest::newRow("no engine 4") << 4 << list << Rows{};
}

void TestResultParsers::dispatchByEngine()
{
    QFETCH(int, engine);
    QFETCH(QString, page);
    QFETCH(Rows, expected);
    QCOMPARE(parseResultPage(engine, page), expected);
}

void TestResultParsers::truncatedPagesGiveFewerRows_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("file");
    // One case per engine, reading the file engineN.html.
    for (int engine = 0; engine < kEngineCount; ++engine)
        QTest::addRow("engine %d", engine) << engine << u"engine%1.html"_s.arg(engine);
}

// A page cut anywhere gives at most the rows of the whole page, each with its
// engine's site address.
void TestResultParsers::truncatedPagesGiveFewerRows()
{
    QFETCH(int, engine);
    QFETCH(QString, file);
    const QString page = fixtures::text(u"search/"_s + file);
    const qsizetype whole = parseResultPage(engine, page).size();
    const QString site = siteAddress(engine);
    // Every prefix length, from empty to the full page. parseResultPage gets a QStringView of the
    // prefix, while the reference gets a QString copy.
    for (qsizetype length = 0; length <= page.size(); ++length) {
        const Rows rows = parseResultPage(engine, QStringView(page).first(length));
        // A prefix never yields more rows than the whole page.
        QVERIFY2(rows.size() <= whole, qPrintable(u"cut at %1"_s.arg(length)));
        for (const ResultRow &r : rows)
            QVERIFY(r.link.startsWith(site));
        // Besides the count, the rows must match the capped reference cut of the same prefix.
        QVERIFY2(rows == referenceRows(engine, page.first(length)), qPrintable(u"cut at %1"_s.arg(length)));
    }
}

void TestResultParsers::hostilePages_data()
{
    QTest::addColumn<QString>("page");
    // Both lists are indexed by engine, 0 to 3.
    QTest::addColumn<QList<qsizetype>>("rowCounts"); // per engine
    QTest::addColumn<QList<bool>>("cut");            // per engine: rows left out at the cap

    constexpr int kPieces = 100'000;
    constexpr qsizetype kCap = kMaxRowsPerAnswer;
    const QList<bool> none{false, false, false, false};
    // A heading followed by 100000 item starts: engines 1 to 3 stop at the cap and report rows
    // left out, while engine 0 finds no table.
    QTest::newRow("many list items") << (u"更新时间</span></li>"_s + u"<li><span"_s.repeated(kPieces))
                                     << QList<qsizetype>{0, kCap, kCap, kCap} << QList<bool>{false, true, true, true};
    // Exactly kCap items fill the answer with none left out, so no cut is reported.
    QTest::newRow("list items just at the cap")
        << (u"更新时间</span></li>"_s + u"<li><span"_s.repeated(kCap)) << QList<qsizetype>{0, kCap, kCap, kCap} << none;
    QTest::newRow("many list items without the heading")
        << u"<li><span"_s.repeated(kPieces) << QList<qsizetype>{0, 0, 0, 0} << none;
    // Each <tr<td piece gives one row with empty fields, far past the cap.
    QTest::newRow("many table rows") << (u"<!--影片列表开始-->"_s + u"<tr<td"_s.repeated(kPieces))
                                     << QList<qsizetype>{kCap, 0, 0, 0} << QList<bool>{true, false, false, false};
    // Rows without cells after the cap give nothing, so they do not count as left out.
    QTest::newRow("table rows just at the cap, then rows without cells")
        << (u"<!--影片列表开始-->"_s + u"<tr<td"_s.repeated(kCap) + u"<tr"_s.repeated(kPieces))
        << QList<qsizetype>{kCap, 0, 0, 0} << none;
    // Rows without <td give nothing however many there are.
    QTest::newRow("two megabytes of <tr")
        << (u"<!--影片列表开始-->"_s + u"<tr"_s.repeated(700'000)) << QList<qsizetype>{0, 0, 0, 0} << none;
    QTest::newRow("two megabytes of <tr><td")
        << (u"<!--影片列表开始-->"_s + u"<tr><td"_s.repeated(300'000)) << QList<qsizetype>{kCap, 0, 0, 0}
        << QList<bool>{true, false, false, false};
    // A single <tr gives one row, whatever its cell count.
    QTest::newRow("one row of many cells")
        << (u"<!--影片列表开始--><tr"_s + u"<td target=\"_blank\">"_s.repeated(kPieces)) << QList<qsizetype>{1, 0, 0, 0}
        << none;
    QTest::newRow("start markers without ends")
        << (u"更新时间</span></li><!--影片列表开始--><tr><td><li><span"_s
            + u"target=\"_blank\"><font color=\"red\"><a href=\"xing_vb5\">xing_vb6\">xing_vb7\">"_s.repeated(kPieces))
        << QList<qsizetype>{1, 1, 1, 1} << none;
    // Ten million UTF-16 units in one name, with no end marker for any field.
    QTest::newRow("one field of twenty megabytes")
        << (u"更新时间</span></li><li><span target=\"_blank\">"_s + QString(10'000'000, u'名'))
        << QList<qsizetype>{0, 1, 1, 1} << none;
    // A million entities to remove from one engine-3 name.
    QTest::newRow("a name of entities") << (u"更新时间</span></li><li><span target=\"_blank\">"_s
                                            + u"&nbsp;"_s.repeated(1'000'000) + u"</a>"_s)
                                        << QList<qsizetype>{0, 1, 1, 1} << none;
    QTest::newRow("many rows of one date")
        << (u"<!--影片列表开始-->"_s + u"<tr><td><td>target=\"_blank\">类<td><td><td>>2024<"_s.repeated(kPieces))
        << QList<qsizetype>{kCap, 0, 0, 0} << QList<bool>{true, false, false, false};
    // Every end marker comes before its start in each block, so no engine finds a region holding
    // rows.
    QTest::newRow("markers in reverse order")
        << (u"<div class=\"pages\"><li><span更新时间</span></li><!--影片列表结束--><td<tr<!--影片列表开始-->"_s)
               .repeated(1000)
        << QList<qsizetype>{0, 0, 0, 0} << none;
    QTest::newRow("nul characters") << QString(5000, QChar(0)) << QList<qsizetype>{0, 0, 0, 0} << none;
}

// Big, repetitive and malformed pages give rows or none, quickly, and never
// more than the cap: a parser that went over the whole page for every piece
// would not finish here.
void TestResultParsers::hostilePages()
{
    QFETCH(QString, page);
    QFETCH(QList<qsizetype>, rowCounts);
    QFETCH(QList<bool>, cut);
    for (int engine = 0; engine < kEngineCount; ++engine) {
        // The flag starts as the opposite of the expected value, so the check passes only if the
        // parser writes it.
        bool truncated = !cut.at(engine);
        QCOMPARE(parseResultPage(engine, page, &truncated).size(), rowCounts.at(engine));
        QCOMPARE(truncated, cut.at(engine));
    }
}

// The rows up to the cap are the page's first rows, in page order.
void TestResultParsers::cutKeepsFirstRows()
{
    QString items;
    // kMaxRowsPerAnswer + 1 items, named 0 upward, so exactly one is left out.
    for (int i = 0; i <= kMaxRowsPerAnswer; ++i)
        items += u"<li><span><a href=\"/"_s + QString::number(i) + u"\" target=\"_blank\">"_s + QString::number(i)
                 + u"</a></li>"_s;
    bool truncated = false;
    const Rows rows = parseResultPage(1, listOf(items), &truncated);
    QVERIFY(truncated);
    QCOMPARE(rows.size(), kMaxRowsPerAnswer);
    QCOMPARE(rows.first().name, u"0"_s);
    // The last kept item is number kMaxRowsPerAnswer - 1, so the item dropped is the final one.
    QCOMPARE(rows.last().name, QString::number(kMaxRowsPerAnswer - 1));
    // An unknown engine gives no rows and clears the flag that the previous call set.
    QCOMPARE(parseResultPage(7, listOf(items), &truncated).size(), 0);
    QVERIFY(!truncated);
}

// Arbitrary text, made of the markers' pieces and random characters,
// including unpaired surrogates, gives rows that all carry the site address.
// Random pages made of the markers and their pieces, so that markers meet,
// nest and overlap in every way: the parsers give exactly the rows of the
// plain definition.
void TestResultParsers::agreesWithPlainCutting()
{
    // Partial markers such as &nb, <t and xing_vb let whole markers form across piece boundaries.
    const QStringList pieces = {u"<!--影片列表开始-->"_s,
                                u"<!--影片列表结束-->"_s,
                                u"更新时间</span></li>"_s,
                                u"<div class=\"pages\""_s,
                                u"<li><span"_s,
                                u"<li>"_s,
                                u"<tr"_s,
                                u"<td"_s,
                                u"<t"_s,
                                u"target=\"_blank\">"_s,
                                u"target=\""_s,
                                u"<font color=\"red\">"_s,
                                u"<a href=\""_s,
                                u"xing_vb5\">"_s,
                                u"xing_vb6\">"_s,
                                u"xing_vb7\">"_s,
                                u"xing_vb"_s,
                                u"</a>"_s,
                                u"&nbsp;"_s,
                                u"&nb"_s,
                                u"FF0000"_s,
                                u"FF2F0F"_s,
                                u"FF3F05"_s,
                                u"<"_s,
                                u">"_s,
                                u"\""_s,
                                u"名"_s,
                                u"a"_s,
                                u" "_s};
    // The fixed seed makes every run build the same pages, so a failure can be reproduced.
    QRandomGenerator random(42);
    for (int round = 0; round < 3000; ++round) {
        QString page;
        // Pages of 0 to 119 pieces.
        const int length = random.bounded(120);
        for (int i = 0; i < length; ++i)
            page += pieces.at(random.bounded(pieces.size()));
        QCOMPARE(ParseTablePage(page), referenceTablePage(page));
        QCOMPARE(ParseListPage(page, kSite1, NameStep::Plain), referenceListPage(page, kSite1, NameStep::Plain));
        QCOMPARE(ParseListPage(page, kSite3, NameStep::Engine3), referenceListPage(page, kSite3, NameStep::Engine3));
    }
    // And the sample pages.
    for (int engine = 0; engine < kEngineCount; ++engine) {
        const QString page = fixtures::text(u"search/engine%1.html"_s.arg(engine));
        const Rows reference = engine == 0 ? referenceTablePage(page)
                                           : referenceListPage(page, siteAddress(engine),
                                                               engine == 3 ? NameStep::Engine3 : NameStep::Plain);
        QCOMPARE(parseResultPage(engine, page), reference);
    }
}

void TestResultParsers::randomTextNeverBreaks()
{
    const QStringList pieces = {u"<!--影片列表开始-->"_s,
                                u"<!--影片列表结束-->"_s,
                                u"更新时间</span></li>"_s,
                                u"<div class=\"pages\""_s,
                                u"<li><span"_s,
                                u"<tr"_s,
                                u"<td"_s,
                                u"target=\"_blank\">"_s,
                                u"<font color=\"red\">"_s,
                                u"<a href=\""_s,
                                u"xing_vb5\">"_s,
                                u"xing_vb6\">"_s,
                                u"xing_vb7\">"_s,
                                u"</a>"_s,
                                u"&nbsp;"_s,
                                u"FF0000"_s,
                                u"<"_s,
                                u">"_s,
                                u"\""_s,
                                u"名"_s};
    // A fixed seed gives reproducible pages.
    QRandomGenerator random(20240516);
    for (int round = 0; round < 300; ++round) {
        QString page;
        const int length = random.bounded(400);
        for (int i = 0; i < length; ++i) {
            // One piece in four on average is a random UTF-16 unit, which can be NUL or an
            // unpaired surrogate.
            if (random.bounded(4) == 0)
                page += QChar(char16_t(random.bounded(0x10000)));
            else
                page += pieces.at(random.bounded(pieces.size()));
        }
        for (int engine = 0; engine < kEngineCount; ++engine) {
            const Rows rows = parseResultPage(engine, page);
            for (const ResultRow &r : rows)
                QVERIFY(r.link.startsWith(siteAddress(engine)));
            // The reference is capped, so the parser's rows must equal the first kMaxRowsPerAnswer
            // reference rows.
            QCOMPARE(rows, referenceRows(engine, page));
        }
    }
}

// QTEST_APPLESS_MAIN builds main without an application object, and the moc include is needed for
// the Q_OBJECT class defined in this source file.
QTEST_APPLESS_MAIN(TestResultParsers)
#include "tst_resultparsers.moc"
