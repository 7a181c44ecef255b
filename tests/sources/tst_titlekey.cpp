/*
 * Tests the title-matching helpers in titles. sameTitle decides whether two listings name the same
 * work, and titleKey reduces a name to the normalised key that decision rests on. yearOfText and
 * yearInName pull a year from free text or from a parenthesised part of a name. TitleGrouper
 * numbers keys into groups in order of first appearance. The pairs and grouping cases feed in
 * years from the year helpers and keys from titleKey, so those helpers are exercised both alone
 * and together, while anyInput guards against hangs and runaway key growth on malformed text.
 */
#include "sources/titlekey.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTitleKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pairs_data();
    void pairs();
    void key_data();
    void key();
    void yearOfText_data();
    void yearOfText();
    void yearInName_data();
    void yearInName();
    void grouping_data();
    void grouping();
    void anyInput();
};

// pairs() checks each row in both orders, so every row also asserts that sameTitle is symmetric. A
// year of 0 stands for no year known.
void TestTitleKey::pairs_data()
{
    QTest::addColumn<QString>("nameA");
    QTest::addColumn<int>("yearA");
    QTest::addColumn<QString>("nameB");
    QTest::addColumn<int>("yearB");
    QTest::addColumn<bool>("same");

    // Must merge.
    QTest::newRow("remark in brackets") << u"西游记"_s << 0 << u"西游记 [HD]"_s << 0 << true;
    QTest::newRow("remark of the API") << u"流浪地球2 [HD国语]"_s << 0 << u"流浪地球2 [正片]"_s << 0 << true;
    QTest::newRow("full-width remark") << u"三国演义（国语）"_s << 0 << u"三国演义"_s << 0 << true;
    QTest::newRow("lenticular remark") << u"红楼梦【蓝光】"_s << 0 << u"红楼梦"_s << 0 << true;
    QTest::newRow("full-width letters") << u"ＦＲＩＥＮＤＳ"_s << 0 << u"Friends"_s << 0 << true;
    QTest::newRow("case and spaces") << u"The Last of Us"_s << 0 << u"the last  of us"_s << 0 << true;
    QTest::newRow("punctuation") << u"速度与激情：特别行动"_s << 0 << u"速度与激情·特别行动"_s << 0 << true;
    QTest::newRow("ideographic space") << u"甄嬛传　"_s << 0 << u"甄嬛传"_s << 0 << true;
    QTest::newRow("season digit and numeral") << u"庆余年第2季"_s << 0 << u"庆余年第二季"_s << 0 << true;
    QTest::newRow("season S2") << u"庆余年第二季"_s << 0 << u"庆余年S2"_s << 0 << true;
    QTest::newRow("season word") << u"庆余年 Season 2"_s << 0 << u"庆余年 第2季"_s << 0 << true;
    QTest::newRow("season leading zero") << u"Lost S02"_s << 0 << u"Lost Season 2"_s << 0 << true;
    QTest::newRow("season in brackets") << u"庆余年（第二季）"_s << 0 << u"庆余年 第二季"_s << 0 << true;
    QTest::newRow("season twelve") << u"名侦探柯南 第十二季"_s << 0 << u"名侦探柯南 第12季"_s << 0 << true;
    QTest::newRow("part markers") << u"沙丘：第二部"_s << 0 << u"沙丘 Part 2"_s << 0 << true;
    QTest::newRow("same year") << u"小妇人"_s << 2019 << u"小妇人"_s << 2019 << true;
    // A year on only one side does not block a merge; the "other years" row below shows that only
    // two different known years keep titles apart.
    QTest::newRow("one year only") << u"小妇人"_s << 2019 << u"小妇人"_s << 0 << true;
    QTest::newRow("year in the name") << u"小妇人(2019)"_s << 2019 << u"小妇人"_s << 2019 << true;

    // Must not merge.
    QTest::newRow("other seasons") << u"庆余年第一季"_s << 0 << u"庆余年第二季"_s << 0 << false;
    QTest::newRow("season and none") << u"庆余年 第二季"_s << 0 << u"庆余年"_s << 0 << false;
    QTest::newRow("S2 against S3") << u"Lost S2"_s << 0 << u"Lost S3"_s << 0 << false;
    QTest::newRow("season against part") << u"沙丘 第二季"_s << 0 << u"沙丘 第二部"_s << 0 << false;
    QTest::newRow("sequel") << u"流浪地球"_s << 0 << u"流浪地球2"_s << 0 << false;
    QTest::newRow("other years") << u"小妇人"_s << 2019 << u"小妇人"_s << 1994 << false;
    QTest::newRow("other years in names") << u"小妇人(2019)"_s << 0 << u"小妇人（1994）"_s << 0 << false;
    QTest::newRow("longer title") << u"西游记"_s << 0 << u"西游记之大圣归来"_s << 0 << false;
    QTest::newRow("other title") << u"西游记"_s << 0 << u"红楼梦"_s << 0 << false;
    // Once spaces are dropped, both names spell the same letters and digit, so this row requires a
    // season marker to be told apart from a word that merely ends in s.
    QTest::newRow("word not a marker") << u"Glass 2"_s << 0 << u"Glas S2"_s << 0 << false;
    // Names made only of punctuation leave nothing to compare and must not merge, even when both
    // reduce to the same empty result.
    QTest::newRow("nothing to compare") << u"！！"_s << 0 << u"？？"_s << 0 << false;
}

void TestTitleKey::pairs()
{
    QFETCH(QString, nameA);
    QFETCH(int, yearA);
    QFETCH(QString, nameB);
    QFETCH(int, yearB);
    QFETCH(bool, same);
    // A year in parentheses counts where the site gives none.
    const int a = yearA ? yearA : titles::yearInName(nameA);
    const int b = yearB ? yearB : titles::yearInName(nameB);
    QCOMPARE(titles::sameTitle(nameA, a, nameB, b), same);
    QCOMPARE(titles::sameTitle(nameB, b, nameA, a), same);
}

void TestTitleKey::key_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");

    QTest::newRow("plain") << u"西游记"_s << u"西游记"_s;
    QTest::newRow("remark dropped") << u"西游记 [更新至10集]"_s << u"西游记"_s;
    QTest::newRow("episode kept") << u"西游记第10集"_s << u"西游记第10集"_s;
    // A season marker is lifted out of the name and appended as a #s suffix wherever it stood, so
    // a marker at the front or the back yields the same key.
    QTest::newRow("marker at the front") << u"第二季 庆余年"_s << u"庆余年#s2"_s;
    // When nothing but a remark is left, the remark's text is kept in lower case instead of giving
    // an empty key.
    QTest::newRow("only a remark") << u"[HD]"_s << u"hd"_s;
    // An unclosed bracket drops everything after it, while a stray closing bracket is simply
    // removed.
    QTest::newRow("unclosed bracket") << u"西游记 (HD"_s << u"西游记"_s;
    QTest::newRow("stray closing") << u"西游记)"_s << u"西游记"_s;
    // Nested brackets are dropped as one remark, and text after the outer close is kept.
    QTest::newRow("nested") << u"西游记 [HD (国语)] 版"_s << u"西游记版"_s;
    // S02E05 is split: the season becomes #s2 without its leading zero, while e05 stays in the
    // body of the key.
    QTest::newRow("episode code") << u"Lost S02E05"_s << u"loste05#s2"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestTitleKey::key()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(titles::titleKey(name), key);
}

void TestTitleKey::yearOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year");

    QTest::newRow("year") << u"2019"_s << 2019;
    QTest::newRow("date") << u"2019-05-01"_s << 2019;
    QTest::newRow("spaces") << u" 1994 "_s << 1994;
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("empty") << QString() << 0;
    // A five-digit run is rejected rather than cut down to its first four digits.
    QTest::newRow("five digits") << u"20190"_s << 0;
    // Four digits alone are not enough: 1080 gives 0, like text with no year at all.
    QTest::newRow("not a year") << u"1080"_s << 0;
    QTest::newRow("words") << u"未知"_s << 0;
}

void TestTitleKey::yearOfText()
{
    QFETCH(QString, text);
    QFETCH(int, year);
    QCOMPARE(titles::yearOfText(text), year);
}

void TestTitleKey::yearInName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("year");

    QTest::newRow("parentheses") << u"小妇人(2019)"_s << 2019;
    // Full-width parentheses and digits are read as well as ASCII ones.
    QTest::newRow("full-width") << u"小妇人（１９９４）"_s << 1994;
    QTest::newRow("inside the name") << u"小妇人 (2019) [HD]"_s << 2019;
    QTest::newRow("no parentheses") << u"小妇人 2019"_s << 0;
    // Only round parentheses count; a bare year or one in square brackets gives 0.
    QTest::newRow("square brackets") << u"小妇人[2019]"_s << 0;
    QTest::newRow("resolution") << u"小妇人(1080)"_s << 0;
    QTest::newRow("three digits") << u"小妇人(201)"_s << 0;
    QTest::newRow("at the very end") << u"(2019"_s << 0;
}

void TestTitleKey::yearInName()
{
    QFETCH(QString, name);
    QFETCH(int, year);
    QCOMPARE(titles::yearInName(name), year);
}

void TestTitleKey::grouping_data()
{
    QTest::addColumn<QStringList>("names");
    // groups gives, for each name, the index add() must return. Indices are numbered in order of
    // first appearance, so groupCount is the largest index plus one.
    QTest::addColumn<QList<int>>("years");
    QTest::addColumn<QList<qsizetype>>("groups");

    QTest::newRow("none alike") << QStringList{u"a"_s, u"b"_s, u"c"_s} << QList<int>{0, 0, 0}
                                << QList<qsizetype>{0, 1, 2};
    QTest::newRow("first place kept") << QStringList{u"西游记"_s, u"红楼梦"_s, u"西游记 [HD]"_s, u"红楼梦（国语）"_s}
                                      << QList<int>{0, 0, 0, 0} << QList<qsizetype>{0, 1, 0, 1};
    // The yearless third entry joins the first group it matches, the 2019 one, and the second 1994
    // returns to group 1.
    QTest::newRow("years split") << QStringList{u"小妇人"_s, u"小妇人"_s, u"小妇人"_s, u"小妇人"_s}
                                 << QList<int>{2019, 1994, 0, 1994} << QList<qsizetype>{0, 1, 0, 1};
    // The first entry has no year. By the expected numbers, the 2019 that joins it fixes the
    // group's year, so 1994 must open group 1 and the last 2019 returns to group 0.
    QTest::newRow("year learnt") << QStringList{u"小妇人"_s, u"小妇人"_s, u"小妇人"_s, u"小妇人"_s}
                                 << QList<int>{0, 2019, 1994, 2019} << QList<qsizetype>{0, 0, 1, 0};
    // Empty keys never group, even identical ones, so each gets an index of its own.
    QTest::newRow("empty keys alone") << QStringList{u"!"_s, u"?"_s, u"!"_s} << QList<int>{0, 0, 0}
                                      << QList<qsizetype>{0, 1, 2};
}

void TestTitleKey::grouping()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, years);
    QFETCH(QList<qsizetype>, groups);
    titles::TitleGrouper grouper;
    QList<qsizetype> got;
    for (qsizetype i = 0; i < names.size(); ++i)
        got.append(grouper.add(titles::titleKey(names.at(i)), years.at(i)));
    QCOMPARE(got, groups);
    // The count must be one past the largest expected index, so add() must not create groups it
    // never returns.
    QCOMPARE(grouper.groupCount(), *std::max_element(groups.cbegin(), groups.cend()) + 1);
}

void TestTitleKey::anyInput()
{
    // Odd text never hangs or breaks the key: lone surrogates, markers cut
    // short, long runs of brackets and numerals.
    const QList<QString> odd = {
        QString(QChar(0xD800)) + u"第"_s,
        u"第"_s,
        u"第二"_s,
        u"第十十十十十十十十十十十季"_s,
        u"season"_s,
        u"s"_s,
        u"part 99999999999999999999"_s,
        QString(10000, u'('),
        QString(10000, u'第'),
    };
    for (const QString &name : odd) {
        const QString key = titles::titleKey(name);
        // The key may exceed the name by only a fixed 32 characters, which catches any expansion
        // that grows with the length of the input.
        QVERIFY(key.size() <= name.size() + 32);
    }
}

QTEST_APPLESS_MAIN(TestTitleKey)
#include "tst_titlekey.moc"
