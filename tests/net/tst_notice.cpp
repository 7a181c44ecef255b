/*
 * Tests parseNotice, which reads a version, a download address and a text out of a notice page.
 * The title is split at the first three dashes: the version comes before them and the address runs
 * up to the next three dashes, with nothing trimmed or decoded. The text starts after <a>, loses
 * each <p>, and ends at the next <a> or </a>. The rows also pin that an empty version empties the
 * whole notice and that upper-case tags are not seen.
 */
#include "net/notice.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data();
    void parses();
    void largePageIsLinear();
};

void TestNotice::parses_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("text");

    QTest::newRow("version and address")
        << u"<html><title>1.0.0200---http://dl.example/morlavi.zip</title><a>新功能</a>"_s << u"1.0.0200"_s
        << u"http://dl.example/morlavi.zip"_s << u"新功能"_s;
    QTest::newRow("three pieces: only two used")
        << u"<title>2.0---addr---extra---more</title>"_s << u"2.0"_s << u"addr"_s << QString();
    QTest::newRow("nothing trimmed") << u"<title> 1.0.0118 ---\r\nhttp://x </title>"_s << u" 1.0.0118 "_s
                                     << u"\r\nhttp://x "_s << QString();
    QTest::newRow("version without separator")
        << u"<title>1.0.0300</title><a>t</a>"_s << u"1.0.0300"_s << QString() << u"t"_s;
    QTest::newRow("empty address") << u"<title>1.0.0300---</title>"_s << u"1.0.0300"_s << QString() << QString();
    QTest::newRow("title begins with separator")
        << u"<title>---http://x---y</title><a>t</a>"_s << QString() << QString() << QString();
    QTest::newRow("empty title") << u"<title></title><a>t</a>"_s << QString() << QString() << QString();
    QTest::newRow("no title") << u"<html><a>t</a></html>"_s << QString() << QString() << QString();
    QTest::newRow("empty page") << QString() << QString() << QString() << QString();
    // Without </title> the address runs to the end of the page.
    QTest::newRow("title never closed") << u"<title>3.0---addr"_s << u"3.0"_s << u"addr"_s << QString();
    QTest::newRow("opening paragraph tags removed, closing ones kept")
        << u"<title>2.0---u</title><a><p>一</p><p>二</p></a>"_s << u"2.0"_s << u"u"_s << u"一</p>二</p>"_s;
    QTest::newRow("text cut at the next <a>")
        << u"<title>2.0---u</title><a>x<a>y</a>"_s << u"2.0"_s << u"u"_s << u"x"_s;
    QTest::newRow("character references stay")
        << u"<title>2.0&amp;---a&amp;b</title>"_s << u"2.0&amp;"_s << u"a&amp;b"_s << QString();
    QTest::newRow("upper-case tags are other text")
        << u"<TITLE>2.0---u</TITLE>"_s << QString() << QString() << QString();
    QTest::newRow("two dashes are no separator") << u"<title>2.0--u</title>"_s << u"2.0--u"_s << QString() << QString();
    // The first three of four dashes form the separator, so the fourth starts the address.
    QTest::newRow("four dashes") << u"<title>2.0----u</title>"_s << u"2.0"_s << u"-u"_s << QString();
    QTest::newRow("replacement characters")
        << u"<title>\uFFFD---\uFFFD</title>"_s << u"\uFFFD"_s << u"\uFFFD"_s << QString();
}

void TestNotice::parses()
{
    QFETCH(QString, page);
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(QString, text);
    const Notice notice = parseNotice(page);
    QCOMPARE(notice.version, version);
    QCOMPARE(notice.url, url);
    QCOMPARE(notice.text, text);
}

// A page of megabytes with markers everywhere is read in one pass.
void TestNotice::largePageIsLinear()
{
    QString page = u"<title>9.9"_s;
    page.reserve(6'000'000);
    // About two million characters of '--x' keep nearly matching the separator, but they never put
    // three dashes together, so the only separator is the one before addr.
    while (page.size() < 2'000'000)
        page += u"--x"_s;
    page += u"---addr</title><a>"_s;
    qsizetype paragraphs = 0;
    for (; page.size() < 6'000'000; ++paragraphs)
        page += u"<p>-"_s;
    const Notice notice = parseNotice(page);
    QVERIFY(notice.version.startsWith(u"9.9--x"_s));
    QCOMPARE(notice.url, u"addr"_s);
    QCOMPARE(notice.text, QString(paragraphs, u'-'));
}

QTEST_APPLESS_MAIN(TestNotice)
#include "tst_notice.moc"
