/*
 * Tests the detail-page parsers: cutEntries collects list entries between markers, parseDetailPage
 * picks an engine's parser by index, and each parser fills a DetailPage with a poster address, a
 * synopsis, two play sources and a truncated flag. Table-driven slots feed sample pages from the
 * fixture files, hand-built strings and randomly glued marker fragments through these functions
 * and compare the fields. Size tests build pages around kMaxEntriesPerSource to check that each
 * source keeps its first entries up to the cap and that truncated is set only when entries were
 * dropped.
 */
#include "sources/form/detailparsers.h"

#include "fixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// QTEST_APPLESS_MAIN runs each private slot in declaration order without an application object,
// and each _data slot supplies the rows for the slot of the same name without the suffix.
class TestDetailParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryMarkerComesFromStringTable();
    void cutEntries_data();
    void cutEntries();
    void cutEntriesAppends();
    void manySeparators();
    void fixtures_data();
    void fixtures();
    void fullWidthColons();
    void dispatch_data();
    void dispatch();
    void anyTextGivesFieldsCutFromIt();
    void bigListPage();
    void cappedSources_data();
    void cappedSources();
};

// The marker is read as UTF-8 from the compiled-in resource and must match entryMarker() exactly,
// including the blank before the slash; the length check of 13 catches a stray trailing newline or
// space in the resource.
void TestDetailParsers::entryMarkerComesFromStringTable()
{
    QFile table(u":/STRINGTABLE/101"_s);
    QVERIFY(table.open(QIODevice::ReadOnly));
    QCOMPARE(entryMarker(), QString::fromUtf8(table.readAll()));
    QCOMPARE(entryMarker(), u"checked=\"\" />"_s);
    QCOMPARE(entryMarker().size(), 13);
}

// The rows show the cutting rule: the block is split at each separator and the text before the
// first separator is dropped. Each later piece yields the text from just after start up to the
// first end or the next start. It yields an empty entry when start is absent, and the rest of the
// piece when no end follows.
void TestDetailParsers::cutEntries_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("expected");

    const QString q = u"\""_s;
    QTest::newRow("empty block") << QString() << u"value="_s << q << q << QStringList();
    QTest::newRow("no separator") << u"<li>\"a$b\"</li>"_s << u"value="_s << q << q << QStringList();
    QTest::newRow("piece before the first is skipped")
        << u"\"skip\" value=\"a$1\" value=\"b$2\""_s << u"value="_s << q << q << QStringList{u"a$1"_s, u"b$2"_s};
    QTest::newRow("second piece without a quote") << u"value=\"a$1\" value=none value=\"c$3\""_s << u"value="_s << q
                                                  << q << QStringList{u"a$1"_s, QString(), u"c$3"_s};
    QTest::newRow("one quote runs to the piece end")
        << u"value=\"a$1 />"_s << u"value="_s << q << q << QStringList{u"a$1 />"_s};
    // A separator with nothing after it still forms a piece and gives an empty entry; two
    // separators side by side give two.
    QTest::newRow("separator at the end") << u"x value="_s << u"value="_s << q << q << QStringList{QString()};
    QTest::newRow("adjacent separators") << u"value=value="_s << u"value="_s << q << q
                                         << QStringList{QString(), QString()};
    // Here start and end differ, and the piece holds the marker twice; the entry a$1 ends at the
    // second marker, so the b after it is never collected.
    QTest::newRow("entry stops at the next start")
        << u"<input type=checked=\"\" />a$1checked=\"\" />b</li>"_s << u"<input type="_s << u"checked=\"\" />"_s
        << u"</li>"_s << QStringList{u"a$1"_s};
    // checked="checked" is not the exact entry marker, so the item still yields an entry, but an
    // empty one.
    QTest::newRow("item without the entry marker")
        << u"<input type=\"checkbox\" checked=\"checked\" />a$1</li>"_s << u"<input type="_s << u"checked=\"\" />"_s
        << u"</li>"_s << QStringList{QString()};
    // An empty separator is treated as absent rather than as matching at every position, so
    // nothing is appended.
    QTest::newRow("empty separator never matches") << u"abc"_s << QString() << q << q << QStringList();
}

// source starts empty, so the comparison sees only what this one call appended.
void TestDetailParsers::cutEntries()
{
    QFETCH(QString, block);
    QFETCH(QString, separator);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, expected);
    QStringList source;
    ::cutEntries(block, separator, start, end, source);
    QCOMPARE(source, expected);
}

// The existing entry stays in front: cutEntries appends to the list it is given and never clears
// it, so several blocks can be gathered into one source.
void TestDetailParsers::cutEntriesAppends()
{
    QStringList source{u"old"_s};
    ::cutEntries(u"value=\"new\""_s, u"value="_s, u"\""_s, u"\""_s, source);
    QCOMPARE(source, (QStringList{u"old"_s, u"new"_s}));
}

// Far more separators than a 16-bit counter holds, each giving its entry.
void TestDetailParsers::manySeparators()
{
    constexpr int count = 100'000;
    QString block;
    // Each item is at most 18 characters (7 for value=" plus up to five digits plus 6), so
    // reserving 24 per item means the loop never reallocates.
    block.reserve(count * 24);
    for (int i = 0; i < count; ++i)
        block += u"value=\""_s + QString::number(i) + u"$u\" />"_s;
    QStringList source;
    // The list is cut at kMaxEntriesPerSource, not at count, and the call must still return true.
    QVERIFY(::cutEntries(block, u"value="_s, u"\""_s, u"\""_s, source));
    QCOMPARE(source.size(), kMaxEntriesPerSource);
    // 32 767 and 32 768 sit on either side of the signed 16-bit limit, and the last kept index
    // shows that the entries kept are the first ones in page order.
    for (int i : {0, 32'767, 32'768, int(kMaxEntriesPerSource) - 1})
        QCOMPARE(source.at(i), QString::number(i) + u"$u"_s);
}

// Each row names a sample page under the detail fixtures, the engine index to parse it with, and
// the expected poster, synopsis and both sources; an empty string or list means that field must
// come out empty.
void TestDetailParsers::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("poster");
    QTest::addColumn<QString>("synopsis");
    QTest::addColumn<QStringList>("source1");
    QTest::addColumn<QStringList>("source2");

    // Synopses keep their HTML tags and entities as written, such as <p> and &ldquo;, so the
    // parsers return raw page text rather than decoded text.
    QTest::newRow("engine 0")
        << u"engine0.html"_s << 0 << u"http://img.zy0.example/upload/vod/2021-01/shanhaiqing.jpg"_s
        << u"<p>讲述了二十世纪九十年代以来，西海固的移民们和干部群众在国家政策的号召下，完成异地搬迁的故事。</p>\n"
           u"<p>&ldquo;山&rdquo;与&ldquo;海&rdquo;。</p>"_s
        << QStringList{u"第01集$https://v.yjyun.example/share/a1b2c3"_s,
                       u"第02集$https://v.yjyun.example/share/d4e5f6"_s,
                       u"第03集$https://v.yjyun.example/share/g7h8i9"_s}
        << QStringList{u"第01集$https://v.yjm3u8.example/20210112/1/index.m3u8"_s,
                       u"第02集$https://v.yjm3u8.example/20210112/2/index.m3u8"_s,
                       u"第03集$https://v.yjm3u8.example/20210112/3/index.m3u8"_s};
    // Three "value=" with the quote missing in the second; the m3u8 block has
    // no end marker and runs to the end of the page; the poster is relative.
    QTest::newRow("engine 0 edges") << u"engine0-edges.html"_s << 0 << u"/upload/vod/relative.jpg"_s
                                    << u"一行&amp;另一行"_s
                                    << QStringList{u"第01集$http://a.example/1"_s, QString(),
                                                   u"第03集$http://a.example/3"_s}
                                    << QStringList{u"第01集$http://b.example/1.m3u8"_s,
                                                   u"第02集$http://b.example/2.m3u8"_s};
    QTest::newRow("engine 1")
        << u"engine1.html"_s << 1 << u"http://img.zy1.example/upload/vod/20210201-1/juexingniandai.jpg"_s
        << u"以1915年《青年杂志》问世到1921年中国共产党建立为背景，&nbsp;展现了一批先进知识分子的思想与奋斗。"_s
        << QStringList{u"第01集$https://kuyun.example/share/k1"_s, u"第02集$https://kuyun.example/share/k2"_s}
        << QStringList{u"第01集$https://ck.example/k1/index.m3u8"_s, u"第02集$https://ck.example/k2/index.m3u8"_s,
                       u"第03集$https://ck.example/k3/index.m3u8"_s};
    // Blocks in reverse order; items without the exact entry marker (another
    // checked value, no blank before the slash, a hidden input) give empty
    // entries; no synopsis.
    QTest::newRow("engine 1 edges") << u"engine1-edges.html"_s << 1 << u"https://img.zy1.example/a.webp"_s << QString()
                                    << QStringList{QString(), u"全集$https://kuyun.example/all"_s}
                                    << QStringList{u"高清$https://ck.example/1.m3u8"_s, QString(), QString(),
                                                   u"超清$https://ck.example/4.m3u8"_s};
    QTest::newRow("engine 2") << u"engine2.html"_s << 2 << u"https://img.zy2.example/pic/changan.jpg"_s
                              << u"唐天宝三年，上元节前夕，长安城陷入危局。<br/>\n死囚张小敬临危受命。"_s
                              << QStringList{u"第01集$https://131zy.example/v/1"_s,
                                             u"第02集$https://131zy.example/v/2"_s}
                              << QStringList{u"第01集$https://131m3u8.example/v/1/index.m3u8"_s};
    // The poster, the synopsis and the first source come out empty while the second source is
    // still found, so a marker that is not found empties only its own field.
    QTest::newRow("engine 2 ASCII colon")
        << u"engine2-ascii-colon.html"_s << 2 << QString() << QString() << QStringList()
        << QStringList{u"第01集$https://131m3u8.example/v/1/index.m3u8"_s};
    QTest::newRow("engine 3") << u"engine3.html"_s << 3 << u"http://img.zy3.example/upload/2019/liulangdiqiu.jpg"_s
                              << u"太阳即将毁灭，人类开启“流浪地球”计划。<br />&quot;带着地球去流浪&quot;"_s
                              << QStringList{u"HD国语$https://kuyun.example/s/ll"_s}
                              << QStringList{u"HD国语$https://ck.example/ll/index.m3u8"_s,
                                             u"HD粤语$https://ck.example/ll2/index.m3u8"_s};
    // The synopsis counts only inside the region between the comments with
    // blanks; the heading with an ASCII colon is not found.
    QTest::newRow("engine 3 synopsis outside")
        << u"engine3-synopsis-outside.html"_s << 3 << QString() << QString() << QStringList() << QStringList();
    // A page is read only with the markers of the engine asked for: the engine 3 sample parsed as
    // engine 0 yields no field at all.
    QTest::newRow("engine 3 page read as engine 0")
        << u"engine3.html"_s << 0 << QString() << QString() << QStringList() << QStringList();
}

// The parser is reached through the engine index, so these rows also cover dispatch; truncated is
// not compared here.
void TestDetailParsers::fixtures()
{
    QFETCH(QString, file);
    QFETCH(int, engine);
    QFETCH(QString, poster);
    QFETCH(QString, synopsis);
    QFETCH(QStringList, source1);
    QFETCH(QStringList, source2);

    const DetailPage page = parseDetailPage(engine, fixtures::text(u"detail/"_s + file));
    QCOMPARE(page.posterUrl, poster);
    QCOMPARE(page.synopsis, synopsis);
    QCOMPARE(page.source1, source1);
    QCOMPARE(page.source2, source2);
}

void TestDetailParsers::fullWidthColons()
{
    // The headings of the samples carry U+FF1A, as the sites write them.
    QVERIFY(fixtures::text(u"detail/engine2.html"_s).contains(u"<h3>来源\uFF1A131zy</h3>"_s));
    QVERIFY(fixtures::text(u"detail/engine3.html"_s).contains(u"<h3>播放类型\uFF1Ackm3u8</h3>"_s));
    // A minimal page with the full-width heading, one list and one exact entry marker is enough
    // for parseDetailPage2 to fill source1.
    const QString page = u"<h3>来源\uFF1A131zy</h3><ul><input type=checked=\"\" />a$1</li></ul>"_s;
    QCOMPARE(parseDetailPage2(page).source1, QStringList{u"a$1"_s});
}

void TestDetailParsers::dispatch_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("file");
    QTest::newRow("0") << 0 << u"engine0.html"_s;
    QTest::newRow("1") << 1 << u"engine1.html"_s;
    QTest::newRow("2") << 2 << u"engine2.html"_s;
    QTest::newRow("3") << 3 << u"engine3.html"_s;
}

void TestDetailParsers::dispatch()
{
    QFETCH(int, engine);
    QFETCH(QString, file);
    const QString text = fixtures::text(u"detail/"_s + file);
    // The array lists the four parsers in engine order, so parsers[engine] is the one that
    // parseDetailPage must match, with DetailPage compared as a whole.
    DetailPage (*const parsers[])(QStringView) = {parseDetailPage0, parseDetailPage1, parseDetailPage2,
                                                  parseDetailPage3};
    QCOMPARE(parseDetailPage(engine, text), parsers[engine](text));
    // Indices outside 0 to 3, on either side, fall back to parseDetailPage0 instead of failing.
    QCOMPARE(parseDetailPage(-1, text), parseDetailPage0(text));
    QCOMPARE(parseDetailPage(4, text), parseDetailPage0(text));
}

// Pages glued together from marker fragments at random: every field that
// comes out is a piece of the page, whatever the order of the markers.
void TestDetailParsers::anyTextGivesFieldsCutFromIt()
{
    // The fragments are the start and end markers of all four engines plus plain text, a newline,
    // a non-ASCII character, a NUL and a lone high surrogate. Random pages therefore hit unclosed,
    // reversed and repeated markers.
    const QStringList fragments{u"<!--图片开始-->"_s,
                                u"<!--图片结束-->"_s,
                                u"<img src=\""_s,
                                u"\""_s,
                                u"<!--简介开始-->"_s,
                                u"<!--简介结束-->"_s,
                                u"<!--前yjyun-->"_s,
                                u"<!--后yjyun-->"_s,
                                u"<!--前yjm3u8-->"_s,
                                u"<!--后yjm3u8-->"_s,
                                u"value="_s,
                                u"<div class=\"vodImg\">"_s,
                                u"alt="_s,
                                u"src=\""_s,
                                u"<span style=\"font-size:12px\">"_s,
                                u"</span>"_s,
                                u"kuyun</span>"_s,
                                u"ckm3u8</span>"_s,
                                u"</ul>"_s,
                                u"<input type="_s,
                                u"checked=\"\" />"_s,
                                u"</li>"_s,
                                u"<!--介绍开始-->"_s,
                                u"<!--介绍结束-->"_s,
                                u"<h3>来源：131zy</h3>"_s,
                                u"<h3>来源：131m3u8</h3>"_s,
                                u"<!-- 开始 -->"_s,
                                u"<!-- 结束 -->"_s,
                                u"<div class=\"vodplayinfo\">"_s,
                                u"</div>"_s,
                                u"<h3>播放类型：kuyun</h3>"_s,
                                u"<h3>播放类型：ckm3u8</h3>"_s,
                                u"a$b"_s,
                                u"\n"_s,
                                u"中"_s,
                                QString(QChar(0)),
                                QString(QChar(0xD800))};
    // A fixed seed makes every run build the same 2000 pages, so a failing page can be rebuilt.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 2000; ++round) {
        QString page;
        // bounded(60) gives 0 to 59 fragments, so empty pages are included.
        const int parts = int(random.bounded(60));
        for (int i = 0; i < parts; ++i)
            page += fragments.at(random.bounded(int(fragments.size())));
        for (int engine = 0; engine < 4; ++engine) {
            const DetailPage result = parseDetailPage(engine, page);
            // contains holds for an empty field too, so only non-empty results are constrained: no
            // field may be made up, joined from separate parts or decoded.
            QVERIFY(page.contains(result.posterUrl));
            QVERIFY(page.contains(result.synopsis));
            for (const QStringList *source : {&result.source1, &result.source2}) {
                for (const QString &entry : *source)
                    QVERIFY(page.contains(entry));
            }
        }
    }
}

// A long list page: every item is found, in one pass.
void TestDetailParsers::bigListPage()
{
    // Exactly the cap: every item fits, so truncated must stay false.
    constexpr int items = kMaxEntriesPerSource;
    QString page = u"<h3>播放类型：ckm3u8</h3><ul>"_s;
    for (int i = 0; i < items; ++i)
        page += u"<li><input type=\"checkbox\" checked=\"\" />"_s + QString::number(i) + u"$x</li>"_s;
    page += u"</ul>"_s;
    // The only heading names the second source, so source1 stays empty.
    const DetailPage result = parseDetailPage3(page);
    QCOMPARE(result.source2.size(), items);
    QCOMPARE(result.source2.last(), QString::number(items - 1) + u"$x"_s);
    QVERIFY(result.source1.isEmpty());
    QVERIFY(!result.truncated);
}

// A play source stops at the cap, keeps its first entries and says that it
// was cut; the other source is whole.
void TestDetailParsers::cappedSources_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("page");
    QTest::addColumn<qsizetype>("source1");
    QTest::addColumn<qsizetype>("source2");
    QTest::addColumn<bool>("truncated");

    constexpr qsizetype kCap = kMaxEntriesPerSource;
    // 5 000 000 / 6 copies of the six-character separator give about five million characters after
    // the second-source start marker; that source stops at the cap and truncated is set.
    QTest::newRow("five megabytes of value=")
        << 0 << (u"<!--前yjm3u8-->"_s + u"value="_s.repeated(5'000'000 / 6)) << qsizetype(0) << kCap << true;
    // The same separators without the block's start marker lie inside no block, so nothing is
    // collected and nothing counts as cut.
    QTest::newRow("value= without the block")
        << 0 << u"value="_s.repeated(5'000'000 / 6) << qsizetype(0) << qsizetype(0) << false;
    // The first block ends where the second begins; cap + 1 and cap + 5 entries both drop to the
    // cap, and the single flag covers both sources.
    QTest::newRow("both blocks over the cap")
        << 0
        << (u"<!--前yjyun-->"_s + u"value=\"a$1\""_s.repeated(kCap + 1) + u"<!--后yjyun--><!--前yjm3u8-->"_s
            + u"value=\"b$2\""_s.repeated(kCap + 5))
        << kCap << kCap << true;
    // The list holds cap + 1 items under the engine 1 first-source heading, and one entry over the
    // cap is enough to set truncated.
    QTest::newRow("one over the cap on a list page")
        << 1 << (u"kuyun</span><ul>"_s + u"<input type=x checked=\"\" />e$1</li>"_s.repeated(kCap + 1) + u"</ul>"_s)
        << kCap << qsizetype(0) << true;
    // The engine 3 list has no closing </ul> and holds exactly cap items, all kept without
    // truncation.
    QTest::newRow("just at the cap on a list page")
        << 3 << (u"<h3>播放类型：ckm3u8</h3>"_s + u"<input type=x checked=\"\" />e$1</li>"_s.repeated(kCap))
        << qsizetype(0) << kCap << false;
}

void TestDetailParsers::cappedSources()
{
    QFETCH(int, engine);
    QFETCH(QString, page);
    QFETCH(qsizetype, source1);
    QFETCH(qsizetype, source2);
    QFETCH(bool, truncated);
    const DetailPage result = parseDetailPage(engine, page);
    QCOMPARE(result.source1.size(), source1);
    QCOMPARE(result.source2.size(), source2);
    QCOMPARE(result.truncated, truncated);
    // The first entry shows that the earliest entries in the page are kept; only source1 is
    // checked, and only when it has entries.
    if (source1 > 0)
        QCOMPARE(result.source1.first(), engine == 0 ? u"a$1"_s : u"e$1"_s);
}

QTEST_APPLESS_MAIN(TestDetailParsers)
#include "tst_detailparsers.moc"
