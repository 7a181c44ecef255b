#include "text/jsoncomments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestJsonComments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void strip_data();
    void strip();
    void handWrittenList();
};

void TestJsonComments::strip_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain JSON stays") << R"({"a": [1, 2], "b": "x"})"_ba
                                      << R"({"a": [1, 2], "b": "x"})"_ba;
    QTest::newRow("line comment") << "{\"a\": 1 // one\n}"_ba
                                  << "{\"a\": 1       \n}"_ba;
    // A line comment ends at a CR as well as at an LF, and the CR itself stays.
    QTest::newRow("line comment ends at CR") << "[1, // x\r2]"_ba
                                             << "[1,     \r2]"_ba;
    QTest::newRow("line comment at the end") << "[1]//"_ba
                                             << "[1]  "_ba;
    QTest::newRow("block comment") << "[1, /* two */ 3]"_ba
                                   << "[1,           3]"_ba;
    QTest::newRow("block over lines keeps them") << "[1,/*a\nb*/2]"_ba
                                                 << "[1,   \n   2]"_ba;
    // An unclosed block is blanked through the end of the input.
    QTest::newRow("block left open") << "[1] /* x"_ba
                                     << "[1]     "_ba;
    QTest::newRow("block ends at the first */") << "[/* a /* b */ 1]"_ba
                                                << "[             1]"_ba;
    QTest::newRow("// inside a string is text") << R"({"api": "http://x.example/a//b"})"_ba
                                                << R"({"api": "http://x.example/a//b"})"_ba;
    QTest::newRow("/* inside a string is text") << R"(["/* not */", 1])"_ba
                                                << R"(["/* not */", 1])"_ba;
    // The escaped quote does not end the string, so the // inside it stays text and only the
    // comment after the array is blanked.
    QTest::newRow("escaped quote in a string") << R"(["a\"//b", 1] // c)"_ba
                                               << R"(["a\"//b", 1]     )"_ba;
    // Here the backslash escapes a backslash, so the quote does end the string and the // after it
    // is a comment.
    QTest::newRow("escaped backslash ends a string") << R"(["a\\"// c)"_ba
                                                     << R"(["a\\"    )"_ba;
    // The comma after "a" counts as trailing even with a commented line before the }; that line,
    // 18 bytes long, becomes 18 spaces.
    QTest::newRow("commented entry line") << "{\"key\": \"a\",\n // \"cookie\": \"c\",\n}"_ba
                                          << "{\"key\": \"a\" \n"_ba + QByteArray(18, ' ') + "\n}";
    QTest::newRow("comma before ]") << "[1, 2, ]"_ba
                                    << "[1, 2  ]"_ba;
    QTest::newRow("comma inside a string stays") << R"(["a,"])"_ba
                                                 << R"(["a,"])"_ba;
    QTest::newRow("comma between values stays") << "[1 , 2]"_ba
                                                << "[1 , 2]"_ba;
    QTest::newRow("lone slash stays") << "[1 / 2]"_ba
                                      << "[1 / 2]"_ba;
    // Everything after an unclosed quote is string text, so nothing is blanked.
    QTest::newRow("string left open") << R"(["a // b)"_ba
                                      << R"(["a // b)"_ba;
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestJsonComments::strip()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    // A byte-for-byte comparison, so each blank must be a space at the same offset.
    QCOMPARE(textfile::withoutJsonComments(json), expected);
}

// A TV-box list as people write them reads as JSON once its comments are out.
void TestJsonComments::handWrittenList()
{
    const QByteArray list = R"({
  // 点播
  "spider": "",
  "sites": [
    {"key": "a", "name": "甲", "type": 1, "api": "https://a.example/api.php/provide/vod/",
     // "cookie": "token=1",
    },
    /* {"key": "b", "type": 0, "api": "http://b.example/xml"}, */
    {"key": "c", "name": "丙", "type": 0, "api": "http://c.example/inc/api.php"} // 备用
  ],
})"_ba;
    QJsonParseError error;
    QJsonDocument::fromJson(list, &error);
    QVERIFY(error.error != QJsonParseError::NoError);
    const QByteArray stripped = textfile::withoutJsonComments(list);
    // Equal sizes mean an error offset reported on the stripped text also points at the same byte
    // in the list.
    QCOMPARE(stripped.size(), list.size());
    const QJsonDocument document = QJsonDocument::fromJson(stripped, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Two sites, because the "b" entry sits inside a block comment.
    QCOMPARE(document[u"sites"_s].toArray().size(), 2);
    // The // inside the URL string survives the stripping.
    QCOMPARE(document[u"sites"_s][0][u"api"_s].toString(), u"https://a.example/api.php/provide/vod/"_s);
    QCOMPARE(document[u"sites"_s][1][u"key"_s].toString(), u"c"_s);
}

QTEST_GUILESS_MAIN(TestJsonComments)
#include "tst_jsoncomments.moc"
