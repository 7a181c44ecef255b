/*
 * Data-driven QtTest cases for the API answer readers: the dialect-sniffing search and detail
 * parsers, the JSON and XML parsers they pick between, play-group splitting, HTML-to-text
 * conversion, dialect detection and a read-back of the sample answers. Each _data slot lists
 * bodies with their expected verdicts, rows, page counts or pages, and the slot of the same name
 * fetches a row and compares the results. Bodies come either from fixture files or are built in
 * the code when they must be huge or deeply nested to reach the row, entry and nesting limits.
 * Every expected link is built from kApi, the base URL the parsers also receive.
 */
#include "sampleapi.h"
#include "sources/api/apidetail.h"
#include "sources/api/apisearch.h"
#include "sources/api/htmltext.h"

#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace sources;

namespace {

// The base URL handed to the search parsers; each expected link is this plus "?ac=videolist&ids="
// and the item id.
const QString kApi = u"http://api0.example/api.php/provide/vod/"_s;

QByteArray fixture(const QString &name)
{
    // MORLAVI_FIXTURES is a compile-time path; a missing file aborts the whole run through qFatal
    // rather than letting a case run on an empty body.
    QFile file(QStringLiteral(MORLAVI_FIXTURES) + u"/sources/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

ResultRow row(const QString &name, const QString &category, const QString &time, const QString &id)
{
    return ResultRow{name, category, time, kApi + u"?ac=videolist&ids="_s + id};
}

// Takes a copy and sets its year; rows made only with row() keep the default year, which is how
// "no year" is expected.
ResultRow withYear(ResultRow row, int year)
{
    row.year = year;
    return row;
}

// A JSON answer with `count` rows.
QByteArray manyJsonRows(int count)
{
    // Ids run from 0 to count-1, all named "n"; a comma comes before every item but the first, so
    // the JSON stays valid at any count.
    QByteArray bytes = "{\"code\":1,\"page\":1,\"pagecount\":1,\"list\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            bytes += ',';
        bytes += "{\"vod_id\":" + QByteArray::number(i) + ",\"vod_name\":\"n\"}";
    }
    return bytes + "]}";
}

QByteArray manyXmlRows(int count)
{
    // The XML counterpart of manyJsonRows, with the same ids and names.
    QByteArray bytes = "<rss><list page=\"1\" pagecount=\"1\">";
    for (int i = 0; i < count; ++i)
        bytes += "<video><id>" + QByteArray::number(i) + "</id><name>n</name></video>";
    return bytes + "</list></rss>";
}

QList<SampleTitle> sampleTitles()
{
    // Two titles: the first has remarks, a picture, an HTML synopsis and two play groups, one web
    // and one named ckm3u8; the second has only one group, "bofang", whose address has no label.
    return {
        {u"11"_s,
         u"西游记"_s,
         u"国产剧"_s,
         u"2026-12-01 10:20:30"_s,
         u"更新至10集"_s,
         u"http://img.example/1.jpg"_s,
         u"<p>第一段</p><p>第二段</p>"_s,
         {{u"kuyun"_s, {u"第01集$http://play.example/1"_s, u"第02集$http://play.example/2"_s}},
          {u"ckm3u8"_s, {u"第01集$http://cdn.example/1.m3u8"_s}}}},
        {u"12"_s,
         u"红楼梦"_s,
         u"国产剧"_s,
         u"2026-11-01"_s,
         QString(),
         QString(),
         QString(),
         {{u"bofang"_s, {u"http://cdn.example/hlm.m3u8"_s}}}},
    };
}

} // namespace

class TestApiParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data();
    void search();
    void otherDialect_data();
    void otherDialect();
    void bigAnswers_data();
    void bigAnswers();
    void billionLaughsIsRefused();
    void externalEntityIsNotFetched();
    void deepNesting_data();
    void deepNesting();
    void detail_data();
    void detail();
    void playGroups_data();
    void playGroups();
    void playSourceCap();
    void plainText_data();
    void plainText();
    void dialect_data();
    void dialect();
    void sampleAnswersReadBack_data();
    void sampleAnswersReadBack();
};

void TestApiParsers::search_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isAnswer");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QList<ResultRow>>("rows");

    const int json = int(SourceType::Json);
    const int xml = int(SourceType::Xml);
    // Remarks join the name in brackets (西游记 [更新至10集]), a missing category stays empty, and HTML
    // in a JSON name is kept verbatim, "&amp;" included.
    QTest::newRow("json: numbers and strings, nulls, items without id")
        << json << fixture(u"json-search.json"_s) << true << 3
        << QList<ResultRow>{row(u"西游记 [更新至10集]"_s, u"国产剧"_s, u"2026-12-01 10:20:30"_s, u"1001"_s),
                            row(u"西游记后传"_s, u"国产剧"_s, u"2026-11-30 08:00:00"_s, u"1002"_s),
                            row(u"西游记之大圣归来"_s, QString(), u"20261129"_s, u"1003"_s),
                            row(u"西游 &amp; 记 <b>HTML</b> [HD/1080P]"_s, u"电影"_s, u"2026-11-28"_s, u"1005"_s)};
    // Items of one answer mostly share their keys; these do not always, with
    // the same number of keys or another.
    QTest::newRow("json: items with other keys")
        << json
        << QByteArray(
               R"({"code":1,"list":[)"
               R"({"vod_id":1,"vod_name":"甲","type_name":"a","vod_time":"t1","vod_remarks":"r1"},)"
               R"({"vod_id":2,"vod_name":"乙","type_name":"b","vod_time":"t2","vod_note":"x"},)"
               R"({"vod_id":3,"vod_name":"丙","type_id":7,"vod_time":"t3","vod_remarks":"r3"},)"
               R"({"vod_id":4,"vod_name":"丁","type_name":"d","vod_time":"t4","vod_remarks":""},)"
               R"({"vod_id":-5,"vod_name":" 戊 ","type_name":"e","vod_time":"t5","vod_remarks":"r5"},)"
               R"({"vod_id":"6","name":"己","type_name":"f","vod_time":"t6","vod_remarks":"r6"},)"
               R"({"vod_id":1.5,"vod_name":"庚","type_name":"g","vod_time":"t7","vod_remarks":null},)"
               R"({"vod_id":8,"vod_name":"辛","type_name":"h","vod_en":"x","vod_time":"t8","vod_remarks":"r8"},)"
               R"({"vod_id":9,"vod_name":"壬","type_name":"i","vod_pic":"x","vod_time":"t9","vod_remarks":"r9"},)"
               R"({"vod_id":10,"vod_name":"癸","type_name":"j","vod_pic":"x","vod_time":"t10","vod_remarks":"r10"}]})")
        << true << 1
        << QList<ResultRow>{
               row(u"甲 [r1]"_s, u"a"_s, u"t1"_s, u"1"_s),    row(u"乙"_s, u"b"_s, u"t2"_s, u"2"_s),
               row(u"丙 [r3]"_s, QString(), u"t3"_s, u"3"_s), row(u"丁"_s, u"d"_s, u"t4"_s, u"4"_s),
               row(u"戊 [r5]"_s, u"e"_s, u"t5"_s, u"-5"_s),   row(u" [r6]"_s, u"f"_s, u"t6"_s, u"6"_s),
               row(u"庚"_s, u"g"_s, u"t7"_s, u"1.5"_s),       row(u"辛 [r8]"_s, u"h"_s, u"t8"_s, u"8"_s),
               row(u"壬 [r9]"_s, u"i"_s, u"t9"_s, u"9"_s),    row(u"癸 [r10]"_s, u"j"_s, u"t10"_s, u"10"_s)};
    // A year where the answer gives one, as a number or a text; others none.
    QTest::newRow("json: years")
        << json
        << QByteArray(
               R"({"code":1,"list":[)"
               R"({"vod_id":1,"vod_name":"甲","type_name":"a","vod_time":"t","vod_remarks":"","vod_year":2019},)"
               R"({"vod_id":2,"vod_name":"乙","type_name":"a","vod_time":"t","vod_remarks":"","vod_year":"1994"},)"
               R"({"vod_id":3,"vod_name":"丙","type_name":"a","vod_time":"t","vod_remarks":"","vod_year":"未知"},)"
               R"({"vod_id":4,"vod_name":"丁","type_name":"a","vod_time":"t","vod_remarks":""}]})")
        << true << 1
        << QList<ResultRow>{withYear(row(u"甲"_s, u"a"_s, u"t"_s, u"1"_s), 2019),
                            withYear(row(u"乙"_s, u"a"_s, u"t"_s, u"2"_s), 1994), row(u"丙"_s, u"a"_s, u"t"_s, u"3"_s),
                            row(u"丁"_s, u"a"_s, u"t"_s, u"4"_s)};
    // A null list still counts as an answer, with no rows and a page count of 0.
    QTest::newRow("json: list null") << json << fixture(u"json-search-nolist.json"_s) << true << 0
                                     << QList<ResultRow>();
    // Without a pagecount an answer reports 1 page.
    QTest::newRow("json: list missing") << json << QByteArray(R"({"code":1,"msg":"ok"})") << true << 1
                                        << QList<ResultRow>();
    QTest::newRow("json: wrong types") << json << fixture(u"json-search-wrongtypes.json"_s) << true << 0
                                       << QList<ResultRow>();
    QTest::newRow("json: pagecount 10^9") << json << QByteArray(R"({"code":1,"pagecount":1000000000,"list":[]})")
                                          << true << 1000000000 << QList<ResultRow>();
    // A page count too large for an int, written here as text, is clamped to INT_MAX; a negative
    // one becomes 0.
    QTest::newRow("json: pagecount 10^30")
        << json << QByteArray(R"({"code":1,"pagecount":"1e30","list":[]})") << true << INT_MAX << QList<ResultRow>();
    QTest::newRow("json: negative pagecount")
        << json << QByteArray(R"({"code":1,"pagecount":-5})") << true << 0 << QList<ResultRow>();
    // Bodies that are not answers report 1 page and no rows.
    QTest::newRow("json: html") << json << fixture(u"html-page.html"_s) << false << 1 << QList<ResultRow>();
    QTest::newRow("json: closed") << json << QByteArray("closed") << false << 1 << QList<ResultRow>();
    QTest::newRow("json: empty") << json << QByteArray() << false << 1 << QList<ResultRow>();
    QTest::newRow("json: cut short") << json << fixture(u"json-search.json"_s).first(300) << false << 1
                                     << QList<ResultRow>();
    // An array is refused whichever dialect the source is stored as; the sniffer calls it JSON
    // either way.
    QTest::newRow("json: an array") << json << QByteArray("[1,2]") << false << 1 << QList<ResultRow>();
    QTest::newRow("xml: an array") << xml << QByteArray("[1,2]") << false << 1 << QList<ResultRow>();
    // An object holding only an error key is not an answer, while one with code 1 and no list is.
    QTest::newRow("json: another object")
        << json << QByteArray(R"({"error":"no"})") << false << 1 << QList<ResultRow>();

    // CDATA and entities are decoded ("流浪地球 & 2"), and markup inside CDATA stays plain text.
    QTest::newRow("xml: cdata, entities, items without id")
        << xml << fixture(u"xml-search.xml"_s) << true << 2
        << QList<ResultRow>{row(u"流浪地球 [HD]"_s, u"科幻片"_s, u"2026-12-01 10:20:30"_s, u"2001"_s),
                            row(u"流浪地球 & 2"_s, u"科幻片"_s, u"2026-11-30"_s, u"2002"_s),
                            row(u"<b>不是标签</b>"_s, QString(), QString(), u"2004"_s)};
    // A year of 0 counts as none.
    QTest::newRow("xml: years") << xml
                                << QByteArray("<rss><list><video><id>1</id><name>小妇人</name><year>2019</year></video>"
                                              "<video><id>2</id><name>小妇人</name><year>0</year></video></list></rss>")
                                << true << 1
                                << QList<ResultRow>{withYear(row(u"小妇人"_s, QString(), QString(), u"1"_s), 2019),
                                                    row(u"小妇人"_s, QString(), QString(), u"2"_s)};
    QTest::newRow("xml: no hits") << xml << fixture(u"xml-search-empty.xml"_s) << true << 0 << QList<ResultRow>();
    QTest::newRow("xml: pagecount 10^9") << xml << QByteArray(R"(<rss><list page="1" pagecount="1000000000"/></rss>)")
                                         << true << 1000000000 << QList<ResultRow>();
    // Unlike JSON, a non-numeric XML pagecount gives 0.
    QTest::newRow("xml: pagecount text") << xml << QByteArray(R"(<rss><list pagecount="many"/></rss>)") << true << 0
                                         << QList<ResultRow>();
    QTest::newRow("xml: html") << xml << fixture(u"html-page.html"_s) << false << 1 << QList<ResultRow>();
    // Well-formed XML that is not an rss answer is still refused.
    QTest::newRow("xml: xhtml") << xml << QByteArray("<html><body><p>x</p></body></html>") << false << 1
                                << QList<ResultRow>();
    QTest::newRow("xml: closed") << xml << QByteArray("closed") << false << 1 << QList<ResultRow>();
    // A body cut off partway through is refused rather than read up to the cut.
    QTest::newRow("xml: cut short") << xml << fixture(u"xml-search.xml"_s).first(400) << false << 1
                                    << QList<ResultRow>();
}

void TestApiParsers::search()
{
    QFETCH(int, dialect);
    QFETCH(QByteArray, body);
    QFETCH(bool, isAnswer);
    QFETCH(int, pageCount);
    QFETCH(QList<ResultRow>, rows);

    const SearchAnswer answer = parseApiSearch(SourceType(dialect), body, kApi);
    QCOMPARE(answer.isApiAnswer(), isAnswer);
    QCOMPARE(answer.rows, rows);
    QCOMPARE(answer.pageCount, pageCount);
    // None of these bodies comes near the row cap, so none may be marked truncated.
    QVERIFY(!answer.truncated);
}

// Whatever a source is stored as, an answer is read in the dialect its
// first byte tells, and says which that was.
void TestApiParsers::otherDialect_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("readAs");

    const int json = int(SourceType::Json);
    const int xml = int(SourceType::Xml);
    QTest::newRow("stored json, answer xml") << json << fixture(u"xml-search.xml"_s) << xml;
    QTest::newRow("stored xml, answer json") << xml << fixture(u"json-search.json"_s) << json;
    // A UTF-8 BOM, CR, LF and spaces are skipped before the first byte is judged.
    QTest::newRow("stored json, xml after blanks and a BOM")
        << json << "\xEF\xBB\xBF\r\n "_ba + fixture(u"xml-search.xml"_s) << xml;
    QTest::newRow("stored xml, answer xml") << xml << fixture(u"xml-search.xml"_s) << xml;
}

void TestApiParsers::otherDialect()
{
    QFETCH(int, stored);
    QFETCH(QByteArray, body);
    QFETCH(int, readAs);

    const SearchAnswer answer = parseApiSearch(SourceType(stored), body, kApi);
    // The expected result is what the parser of the answered dialect gives on its own.
    const SearchAnswer expected =
        SourceType(readAs) == SourceType::Xml ? parseXmlSearch(body, kApi) : parseJsonSearch(body, kApi);
    QVERIFY(answer.isApiAnswer());
    QVERIFY(!answer.rows.isEmpty());
    QCOMPARE(answer.rows, expected.rows);
    QCOMPARE(answer.pageCount, expected.pageCount);
    QCOMPARE(int(answer.dialect), readAs);

    const QByteArray detailBody =
        fixture(SourceType(readAs) == SourceType::Xml ? u"xml-detail.xml"_s : u"json-detail.json"_s);
    // The same holds for detail answers: the stored dialect is overridden by the sniffed one, and
    // the result matches the one-argument sniffing parser.
    const DetailAnswer detail = parseApiDetail(SourceType(stored), detailBody);
    QVERIFY(detail.isApiAnswer());
    QCOMPARE(detail.page, parseApiDetail(detailBody).page);
    QVERIFY(!detail.title.isEmpty());
    QCOMPARE(int(detail.dialect), readAs);
}

void TestApiParsers::bigAnswers_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("truncated");

    // Exactly kMaxAnswerRows rows fill the cap without truncation; 100000 rows are cut to the cap
    // and flagged.
    QTest::newRow("json at the cap") << int(SourceType::Json) << int(kMaxAnswerRows) << false;
    QTest::newRow("json 100000 rows") << int(SourceType::Json) << 100000 << true;
    QTest::newRow("xml at the cap") << int(SourceType::Xml) << int(kMaxAnswerRows) << false;
    QTest::newRow("xml 100000 rows") << int(SourceType::Xml) << 100000 << true;
}

void TestApiParsers::bigAnswers()
{
    QFETCH(int, dialect);
    QFETCH(int, count);
    QFETCH(bool, truncated);

    const QByteArray body = SourceType(dialect) == SourceType::Json ? manyJsonRows(count) : manyXmlRows(count);
    const SearchAnswer answer = parseApiSearch(SourceType(dialect), body, kApi);
    QVERIFY(answer.isApiAnswer());
    QCOMPARE(answer.rows.size(), kMaxAnswerRows);
    QCOMPARE(answer.truncated, truncated);
    // The last kept id is kMaxAnswerRows-1, so the first rows are kept and the rest dropped.
    QCOMPARE(answer.rows.last().link, kApi + u"?ac=videolist&ids="_s + QString::number(kMaxAnswerRows - 1));
}

void TestApiParsers::billionLaughsIsRefused()
{
    // A body of nested entity definitions: both the search and the detail parser must refuse it
    // and return nothing from it.
    const QByteArray body = fixture(u"billion-laughs.xml"_s);
    const SearchAnswer search = parseXmlSearch(body, kApi);
    QVERIFY(!search.isApiAnswer());
    QVERIFY(search.rows.isEmpty());
    const DetailAnswer detail = parseXmlDetail(body);
    QVERIFY(!detail.isApiAnswer());
    QVERIFY(detail.title.isEmpty() && detail.page.synopsis.isEmpty());
}

void TestApiParsers::externalEntityIsNotFetched()
{
    // Passes when no row name contains "root:", whether or not the body is read as an answer.
    const SearchAnswer answer = parseXmlSearch(fixture(u"external-entity.xml"_s), kApi);
    for (const ResultRow &row : answer.rows)
        QVERIFY(!row.name.contains(u"root:"_s));
}

// `depth` elements <a> nested, "x" inside.
QByteArray nested(int depth)
{
    // nested(3) gives "<a><a><a>x</a></a></a>".
    return QByteArray("<a>").repeated(depth) + 'x' + QByteArray("</a>").repeated(depth);
}

// An answer whose field `field` holds `depth` levels of elements.
QByteArray deepAnswer(const QByteArray &field, int depth)
{
    // One video whose name, synopsis (des) and single dd play entry are plain ("n", "d", a m3u8
    // entry), except the field chosen, which holds the nested text.
    return "<rss><list page=\"1\" pagecount=\"1\"><video><id>1</id><name>" + (field == "name" ? nested(depth) : "n"_ba)
           + "</name><des>" + (field == "des" ? nested(depth) : "d"_ba) + "</des><dl><dd flag=\"m3u8\">"
           + (field == "dd" ? nested(depth) : "e$http://v.example/1.m3u8"_ba) + "</dd></dl></video></list></rss>";
}

void TestApiParsers::deepNesting_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("isAnswer");

    // The real input: 700 KB, 100,000 levels, once overflowed the stack.
    QTest::newRow("100,000 levels in the name") << "name"_ba << 100'000 << false;
    QTest::newRow("100,000 levels in the synopsis") << "des"_ba << 100'000 << false;
    QTest::newRow("100,000 levels in a play group") << "dd"_ba << 100'000 << false;
    // The limit sits between 64 and 65 levels inside a field: 64 is read, 65 is refused.
    QTest::newRow("65 levels in the name") << "name"_ba << 65 << false;
    QTest::newRow("64 levels in the name") << "name"_ba << 64 << true;
    QTest::newRow("64 levels in the synopsis") << "des"_ba << 64 << true;
}

// Text inside nested elements is read as the reader would read it, up to a
// depth no answer needs; deeper, the answer is none of the API's, also where
// the field is one the parser passes over (the search reads no synopsis).
void TestApiParsers::deepNesting()
{
    QFETCH(QByteArray, field);
    QFETCH(int, depth);
    QFETCH(bool, isAnswer);

    const QByteArray body = deepAnswer(field, depth);
    const SearchAnswer search = parseApiSearch(SourceType::Xml, body, kApi);
    QCOMPARE(search.isApiAnswer(), isAnswer);
    const DetailAnswer detail = parseApiDetail(SourceType::Xml, body);
    QCOMPARE(detail.isApiAnswer(), isAnswer);
    if (!isAnswer)
        return;
    QCOMPARE(search.rows.size(), 1);
    QCOMPARE(search.rows.first().name, field == "name" ? u"x"_s : u"n"_s);
    QCOMPARE(detail.title, field == "name" ? u"x"_s : u"n"_s);
    QCOMPARE(detail.page.synopsis, field == "des" ? u"x"_s : u"d"_s);
}

void TestApiParsers::detail_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isAnswer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<DetailPage>("page");

    // The synopsis is turned from HTML into lines and the play groups are split into web entries
    // (source1) and m3u8 entries (source2).
    QTest::newRow("json") << fixture(u"json-detail.json"_s) << true << u"西游记"_s
                          << DetailPage{
                                 u"https://img.example/xiyouji.jpg"_s,
                                 u"唐僧师徒 四人“西天取经”。\n一路降妖&除魔！\n终成正果。\n5 < 6"_s,
                                 {u"第01集$https://play.example/share/a1"_s, u"第02集$https://play.example/share/a2"_s},
                                 {u"第01集$https://cdn.example/a1/index.m3u8"_s,
                                  u"第02集$https://cdn.example/a2/index.m3u8"_s,
                                  u"正片$https://cdn.example/whole.m3u8?sign=1"_s}};
    QTest::newRow("xml") << fixture(u"xml-detail.xml"_s) << true << u"流浪地球"_s
                         << DetailPage{u"http://img.example/earth.jpg"_s,
                                       u"太阳即将毁灭，\n人类带着地球 逃离。"_s,
                                       {u"HD$http://play.example/share/e1"_s},
                                       {u"HD$http://cdn.example/e1/index.m3u8"_s,
                                        u"TC$http://cdn.example/e2/index.m3u8"_s,
                                        u"正片$http://cdn.example/e3/index.M3U8?t=1"_s}};
    // An empty list is still an answer, with an empty title and page.
    QTest::newRow("json: hit gone") << QByteArray(R"({"code":1,"list":[]})") << true << QString() << DetailPage{};
    QTest::newRow("json: wrong types") << QByteArray(
        R"({"code":1,"list":[{"vod_name":5,"vod_pic":null,"vod_play_url":["a"]}]})")
                                       << true << QString() << DetailPage{};
    // Groups split on "$$$"; with no vod_play_from, only the third, non-empty group gives an
    // entry, and its address is not m3u8, so it goes to source1.
    QTest::newRow("json: play url without names")
        << QByteArray(R"({"list":[{"vod_play_url":"$$$$$$a$http:\/\/x.example\/1"}]})") << true << QString()
        << DetailPage{{}, {}, {u"a$http://x.example/1"_s}, {}};
    // The third group has no name of its own and goes by its addresses.
    QTest::newRow("json: three groups, two names")
        << QByteArray(R"({"list":[{"vod_play_from":"a$$$ckm3u8",)"
                      R"("vod_play_url":"1$http://x.example/1$$$2$http://x.example/2$$$3$http://x.example/3"}]})")
        << true << QString()
        << DetailPage{{}, {}, {u"1$http://x.example/1"_s, u"3$http://x.example/3"_s}, {u"2$http://x.example/2"_s}};
    QTest::newRow("json: dollars only") << QByteArray(
        R"({"list":[{"vod_play_from":"$$$$$$","vod_play_url":"$$$$$$"}]})")
                                        << true << QString() << DetailPage{};
    QTest::newRow("xml: hit gone") << QByteArray("<rss><list/></rss>") << true << QString() << DetailPage{};
    QTest::newRow("html") << fixture(u"html-page.html"_s) << false << QString() << DetailPage{};
    QTest::newRow("closed") << QByteArray("closed") << false << QString() << DetailPage{};
    // A body of blanks only has no first byte to judge, so it is no answer.
    QTest::newRow("blank") << QByteArray(" \r\n") << false << QString() << DetailPage{};
}

void TestApiParsers::detail()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, isAnswer);
    QFETCH(QString, title);
    QFETCH(DetailPage, page);

    // The dialect told by the first byte gives the same as the named one.
    const DetailAnswer sniffed = parseApiDetail(body);
    QCOMPARE(sniffed.isApiAnswer(), isAnswer);
    QCOMPARE(sniffed.title, title);
    QCOMPARE(sniffed.page, page);
    // The dialect-specific parsers are checked only when the body starts with the brace or angle
    // bracket itself; fixtures with leading bytes are compared only through the sniffing parser.
    if (body.startsWith('{'))
        QCOMPARE(parseJsonDetail(body).page, page);
    if (body.startsWith('<'))
        QCOMPARE(parseXmlDetail(body).page, page);
}

void TestApiParsers::playGroups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("source1");
    QTest::addColumn<QStringList>("source2");

    // Entries split on "#", each "label$address"; a group not judged m3u8 goes to source1.
    QTest::newRow("web group") << u"kuyun"_s << u"1$http://a/1#2$http://a/2"_s
                               << QStringList{u"1$http://a/1"_s, u"2$http://a/2"_s} << QStringList();
    // The name matches m3u8 without regard to case.
    QTest::newRow("m3u8 by name") << u"CKM3U8"_s << u"1$http://a/1"_s << QStringList()
                                  << QStringList{u"1$http://a/1"_s};
    // The first address decides for the whole group: it ends in .m3u8 before its query, so the
    // second address follows it into source2.
    QTest::newRow("m3u8 by first address") << u"x"_s << u"1$http://a/1.m3u8?k=v#2$http://a/2"_s << QStringList()
                                           << QStringList{u"1$http://a/1.m3u8?k=v"_s, u"2$http://a/2"_s};
    // ".m3u8" in the query alone does not make a group m3u8.
    QTest::newRow("m3u8 only in the query")
        << u"x"_s << u"1$http://a/1?f=.m3u8"_s << QStringList{u"1$http://a/1?f=.m3u8"_s} << QStringList();
    QTest::newRow("no label") << u"x"_s << u"http://a/1#$http://a/2"_s
                              << QStringList{u"正片$http://a/1"_s, u"正片$http://a/2"_s} << QStringList();
    QTest::newRow("dollar in the address")
        << u"x"_s << u"1$http://a/$1/2"_s << QStringList{u"1$http://a/$1/2"_s} << QStringList();
    QTest::newRow("a short last field is a flag")
        << u"x"_s << u"1$http://a/$1"_s << QStringList{u"1$http://a/"_s} << QStringList();
    // Real answers write a flag after the address.
    QTest::newRow("flag after the address")
        << u"zuidam3u8"_s
        << u"第01集$https://v.example/20240101/index.m3u8$zuidam3u8#第02集$https://v.example/2.m3u8$zuidam3u8"_s
        << QStringList()
        << QStringList{u"第01集$https://v.example/20240101/index.m3u8"_s, u"第02集$https://v.example/2.m3u8"_s};
    // With no group name, the flag decides: zuidam3u8 sends the entry to source2.
    QTest::newRow("flag names a group without a name") << QString() << u"第01集$https://v.example/1$zuidam3u8"_s
                                                       << QStringList() << QStringList{u"第01集$https://v.example/1"_s};
    QTest::newRow("flag of a web group") << u" "_s << u"HD$https://v.example/share/1$kuyun"_s
                                         << QStringList{u"HD$https://v.example/share/1"_s} << QStringList();
    // A group's own name outranks the flag after the address.
    QTest::newRow("a named group keeps its name") << u"kuyun"_s << u"HD$https://v.example/1$ckm3u8"_s
                                                  << QStringList{u"HD$https://v.example/1"_s} << QStringList();
    QTest::newRow("third field with a slash is address")
        << u"x"_s << u"1$http://a/1$b/c"_s << QStringList{u"1$http://a/1$b/c"_s} << QStringList();
    QTest::newRow("third field with a colon is address")
        << u"x"_s << u"1$http://a/1$http://b/2"_s << QStringList{u"1$http://a/1$http://b/2"_s} << QStringList();
    QTest::newRow("empty third field") << u"x"_s << u"1$http://a/1.m3u8$"_s << QStringList()
                                       << QStringList{u"1$http://a/1.m3u8"_s};
    // An entry without an address is dropped, its flag with it.
    QTest::newRow("flag without an address")
        << u"x"_s << u"1$$flag#2$http://a/2"_s << QStringList{u"2$http://a/2"_s} << QStringList();
    // Only a split at the first "$" gives these: the label is what stands
    // before it, trimmed, or "正片" when nothing does.
    QTest::newRow("dollar in the address, no label")
        << u"x"_s << u"$http://a/$1/2"_s << QStringList{u"正片$http://a/$1/2"_s} << QStringList();
    QTest::newRow("dollar in the address, spaces around the first")
        << u"x"_s << u" 1 $ http://a/$ 1/2 "_s << QStringList{u"1$http://a/$ 1/2"_s} << QStringList();
    // Empty entries and an entry with a label but no address are dropped.
    QTest::newRow("empty entries") << u"x"_s << u"##1$http://a/1## #2$#"_s << QStringList{u"1$http://a/1"_s}
                                   << QStringList();
    QTest::newRow("empty group") << u"m3u8"_s << QString() << QStringList() << QStringList();
}

void TestApiParsers::playGroups()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QStringList, source1);
    QFETCH(QStringList, source2);

    DetailPage page;
    addPlayGroup(page, name, group);
    QCOMPARE(page.source1, source1);
    QCOMPARE(page.source2, source2);
}

void TestApiParsers::playSourceCap()
{
    QString group;
    // 60000 entries, each ending in "#", repeated as two groups a and b.
    for (int i = 0; i < 60000; ++i)
        group += u"e$http://a/"_s + QString::number(i) + u'#';
    const QByteArray body =
        R"({"list":[{"vod_play_from":"a$$$b","vod_play_url":")" + group.toUtf8() + "$$$" + group.toUtf8() + "\"}]}";
    const DetailAnswer answer = parseJsonDetail(body);
    QVERIFY(answer.isApiAnswer());
    // source1 is cut at kMaxPlayEntries, keeping the first ones, and the page is flagged
    // truncated; group b is not m3u8, so source2 stays empty.
    QCOMPARE(answer.page.source1.size(), kMaxPlayEntries);
    QCOMPARE(answer.page.source1.last(), u"e$http://a/"_s + QString::number(kMaxPlayEntries - 1));
    QVERIFY(answer.page.source2.isEmpty());
    QVERIFY(answer.page.truncated);

    // Exactly the cap, a trailing "#" included, leaves nothing out.
    DetailPage full;
    addPlayGroup(full, u"a",
                 QStringView(group).first(group.indexOf(u"e$http://a/"_s + QString::number(kMaxPlayEntries) + u'#')));
    QCOMPARE(full.source1.size(), kMaxPlayEntries);
    QVERIFY(!full.truncated);
}

void TestApiParsers::plainText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << u"  一段话  "_s << u"一段话"_s;
    QTest::newRow("paragraphs") << u"<p>一</p><p>二</p>"_s << u"一\n二"_s;
    QTest::newRow("breaks") << u"一<br>二<BR/>三<br />四"_s << u"一\n二\n三\n四"_s;
    QTest::newRow("inline tags") << u"<span style=\"x\">一<b>二</b></span>"_s << u"一二"_s;
    // Entities are decoded once, so "&amp;amp;" becomes "&amp;"; hexadecimal and decimal
    // references give characters.
    QTest::newRow("entities") << u"&lt;a&gt; &amp;amp; &quot;&#39;&#x4E2D;&#25991;"_s << u"<a> &amp; \"'中文"_s;
    QTest::newRow("unknown entity") << u"&foo; &#xZZ; & &"_s << u"&foo; &#xZZ; & &"_s;
    // References to a surrogate or beyond U+10FFFF are left as written.
    QTest::newRow("surrogate reference") << u"&#xD800;&#1114112;"_s << u"&#xD800;&#1114112;"_s;
    // CR LF becomes LF, a blank line collapses into one break and the trailing break is trimmed.
    QTest::newRow("line ends") << u"一\r\n\r\n二\n"_s << u"一\n二"_s;
    // A bracket that opens no complete tag stays as text, as does an unclosed tag.
    QTest::newRow("lone brackets") << u"1 < 2 > 0 <3"_s << u"1 < 2 > 0 <3"_s;
    QTest::newRow("unclosed tag") << u"一<p class="_s << u"一<p class="_s;
    QTest::newRow("comment") << u"一<!-- x -->二"_s << u"一二"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestApiParsers::plainText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(htmlToPlainText(html), text);
}

void TestApiParsers::dialect_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("dialect"); // -1: none

    QTest::newRow("json") << QByteArray("{}") << int(SourceType::Json);
    QTest::newRow("json after blanks and a BOM") << QByteArray("\xEF\xBB\xBF \r\n\t{") << int(SourceType::Json);
    QTest::newRow("xml") << QByteArray("\n<?xml?>") << int(SourceType::Xml);
    QTest::newRow("closed") << QByteArray("closed") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
    // A leading "[" counts as JSON here, though the search refuses arrays.
    QTest::newRow("array") << QByteArray(" [{}]") << int(SourceType::Json);
}

void TestApiParsers::dialect()
{
    QFETCH(QByteArray, body);
    QFETCH(int, dialect);
    const std::optional<SourceType> found = dialectOfAnswer(body);
    QCOMPARE(found ? int(*found) : -1, dialect);
}

void TestApiParsers::sampleAnswersReadBack_data()
{
    QTest::addColumn<int>("dialect");
    QTest::newRow("json") << int(SourceType::Json);
    QTest::newRow("xml") << int(SourceType::Xml);
}

void TestApiParsers::sampleAnswersReadBack()
{
    QFETCH(int, dialect);
    const SourceType type = SourceType(dialect);
    const QList<SampleTitle> titles = sampleTitles();

    // At one title per page the two titles give page count 2, with the first on page 1 and its
    // remarks joined in brackets.
    const SearchAnswer all = parseApiSearch(type, sampleSearchAnswer(type, titles, QString(), 1, 1), kApi);
    QVERIFY(all.isApiAnswer());
    QCOMPARE(all.pageCount, 2);
    QCOMPARE(all.rows, QList<ResultRow>{row(u"西游记 [更新至10集]"_s, u"国产剧"_s, u"2026-12-01 10:20:30"_s, u"11"_s)});
    const SearchAnswer second = parseApiSearch(type, sampleSearchAnswer(type, titles, QString(), 2, 1), kApi);
    QCOMPARE(second.rows, QList<ResultRow>{row(u"红楼梦"_s, u"国产剧"_s, u"2026-11-01"_s, u"12"_s)});

    QUrlQuery search;
    search.addQueryItem(u"wd"_s, u"%E7%BA%A2%E6%A5%BC"_s); // 红楼, as a request carries it
    // sampleApiAnswer filters the titles by the wd value; only 红楼梦 matches.
    const SearchAnswer found = parseApiSearch(type, sampleApiAnswer(type, titles, search), kApi);
    QCOMPARE(found.rows.size(), 1);
    QCOMPARE(found.rows.first().name, u"红楼梦"_s);

    // The videolist query with ids=11 makes sampleApiAnswer give the first title's detail; its
    // HTML paragraphs become two lines and its groups split into web and m3u8.
    QUrlQuery open(u"ac=videolist&ids=11"_s);
    const DetailAnswer detail = parseApiDetail(sampleApiAnswer(type, titles, open));
    QVERIFY(detail.isApiAnswer());
    QCOMPARE(detail.title, u"西游记"_s);
    QCOMPARE(detail.page, (DetailPage{u"http://img.example/1.jpg"_s,
                                      u"第一段\n第二段"_s,
                                      {u"第01集$http://play.example/1"_s, u"第02集$http://play.example/2"_s},
                                      {u"第01集$http://cdn.example/1.m3u8"_s}}));
    const DetailAnswer other = parseApiDetail(sampleDetailAnswer(type, titles, u"12"_s));
    // The unlabelled "bofang" address gets the label 正片.
    QCOMPARE(other.page.source2, QStringList{u"正片$http://cdn.example/hlm.m3u8"_s});
}

// APPLESS: these parsers need no application object or event loop.
QTEST_APPLESS_MAIN(TestApiParsers)
#include "tst_apiparsers.moc"
