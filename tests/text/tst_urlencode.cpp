/*
 * Tests UrlEncodeUtf8, which percent-encodes the UTF-8 bytes of a text, and BytesToText, which
 * decodes bytes in a named charset. The encode table pins down which ASCII characters pass and
 * that a space becomes '+'. It also covers the one-, two- and three-byte UTF-8 boundaries,
 * surrogate pairs and lone surrogates. The decode table covers byte-order mark removal,
 * replacement characters, NUL bytes and charset names in either case.
 */
#include "text/charset.h"
#include "text/urlencode.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestUrlEncodeAndCharset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encode_data();
    void encode();
    void encodeGivesAsciiOnly();
    void decode_data();
    void decode();
    void unknownCharsetFails();
};

void TestUrlEncodeAndCharset::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    // Only ASCII letters, digits and *-._ are left unescaped, as the next rows confirm.
    QTest::newRow("letters, digits and *-._ pass") << u"Az09*-._"_s << u"Az09*-._"_s;
    QTest::newRow("C++") << u"C++"_s << u"C%2B%2B"_s;
    // A space becomes '+', while '&' is escaped.
    QTest::newRow("Tom & Jerry") << u"Tom & Jerry"_s << u"Tom+%26+Jerry"_s;
    QTest::newRow("reserved ascii") << u"a=b%c#d/e?f"_s << u"a%3Db%25c%23d%2Fe%3Ff"_s;
    QTest::newRow("every other ascii sign")
        << u"!\"$'(),:;<>@[\\]^`{|}~"_s << u"%21%22%24%27%28%29%2C%3A%3B%3C%3E%40%5B%5C%5D%5E%60%7B%7C%7D%7E"_s;
    QTest::newRow("control characters") << u"a\tb\0c\r\n\x7f"_s << u"a%09b%00c%0D%0A%7F"_s;
    QTest::newRow("U+4E2D") << u"中"_s << u"%E4%B8%AD"_s;
    QTest::newRow("U+00E9") << u"é"_s << u"%C3%A9"_s;
    // U+07FF is the last two-byte code point and U+0800 the first three-byte one.
    QTest::newRow("U+0800") << QString(QChar(0x0800)) << u"%E0%A0%80"_s;
    QTest::newRow("U+07FF") << QString(QChar(0x07FF)) << u"%DF%BF"_s;
    QTest::newRow("U+0080") << QString(QChar(0x0080)) << u"%C2%80"_s;
    QTest::newRow("U+FFFF") << QString(QChar(0xFFFF)) << u"%EF%BF%BF"_s;
    QTest::newRow("chinese keyword") << u"西游记"_s << u"%E8%A5%BF%E6%B8%B8%E8%AE%B0"_s;
    QTest::newRow("mixed keyword") << u"西游记 2"_s << u"%E8%A5%BF%E6%B8%B8%E8%AE%B0+2"_s;
    // A surrogate pair is encoded as the single four-byte sequence of its code point, not as two
    // three-byte sequences.
    QTest::newRow("emoji as four bytes") << u"😀"_s << u"%F0%9F%98%80"_s;
    // A lone surrogate is written as the three-byte form of its own value.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << u"%ED%A0%BD"_s;
    // A low surrogate before a high one is not a pair, so each is encoded alone.
    QTest::newRow("low surrogate first") << QString(QChar(0xDE00)) + QChar(0xD83D) << u"%ED%B8%80%ED%A0%BD"_s;
}

void TestUrlEncodeAndCharset::encode()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(UrlEncodeUtf8(text), expected);
}

void TestUrlEncodeAndCharset::encodeGivesAsciiOnly()
{
    QString all;
    // All 65536 UTF-16 code units, every surrogate included, go into one string.
    for (int u = 0; u < 0x10000; ++u)
        all += QChar(char16_t(u));
    const QString encoded = UrlEncodeUtf8(all);
    for (const QChar c : encoded)
        QVERIFY(c.unicode() < 128);
    // Decoding the percent escapes gives back the UTF-8 of the text (lone
    // surrogates aside, which UTF-8 cannot hold).
    const QString sample = u"中文 keyword é 😀"_s;
    // '+' is turned back into a space before percent-decoding, because the encoder writes spaces
    // as '+'.
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(UrlEncodeUtf8(sample).toLatin1().replace('+', ' '))),
             sample);
}

void TestUrlEncodeAndCharset::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("expected");
    QTest::newRow("utf-8 chinese") << QByteArray("\xE4\xB8\xAD") << u"UTF-8"_s << u"中"_s;
    QTest::newRow("ascii in utf-8") << QByteArray("abc<>") << u"UTF-8"_s << u"abc<>"_s;
    QTest::newRow("ascii in gbk") << QByteArray("abc<>") << u"GBK"_s << u"abc<>"_s;
    QTest::newRow("gbk chinese") << QByteArray("\xD6\xD0") << u"GBK"_s << u"中"_s;
    QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFok") << u"UTF-8"_s << u"ok"_s;
    QTest::newRow("invalid sequence replaced") << QByteArray("a\xFF"
                                                             "b")
                                               << u"UTF-8"_s << u"a\uFFFDb"_s;
    // Two bytes of a three-byte sequence cut off at the end give two replacement characters.
    QTest::newRow("cut sequence at the end") << QByteArray("ab\xE4\xB8") << u"UTF-8"_s << u"ab\uFFFD\uFFFD"_s;
    // The size is given so the array keeps the NUL instead of stopping at it.
    QTest::newRow("nul bytes kept") << QByteArray("a\0b", 3) << u"UTF-8"_s << u"a\0b"_s;
    QTest::newRow("empty") << QByteArray() << u"UTF-8"_s << QString();
    QTest::newRow("charset name in other case") << QByteArray("\xE4\xB8\xAD") << u"utf-8"_s << u"中"_s;
}

void TestUrlEncodeAndCharset::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, charset);
    QFETCH(QString, expected);
    const Expected<QString> text = BytesToText(bytes, charset);
    QVERIFY(text.has_value());
    QCOMPARE(text.value(), expected);
}

void TestUrlEncodeAndCharset::unknownCharsetFails()
{
    // An empty name and a name with a NUL inside count as unknown too.
    for (const QString &name : {u"no-such-charset"_s, QString(), u"UTF\0-8"_s}) {
        const Expected<QString> text = BytesToText("abc", name);
        QVERIFY2(!text.has_value(), qPrintable(name));
        QVERIFY(!text.error().reason.isEmpty());
    }
}

QTEST_APPLESS_MAIN(TestUrlEncodeAndCharset)
#include "tst_urlencode.moc"
