/*
 * Tests the copy helpers: the fixed hint caption, the caption built around an update address, and
 * playEntryAddress. playEntryAddress returns the text after the first $ of a play entry line, up
 * to a second $ if there is one.
 */
#include "library/copying.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using MaybeText = std::optional<QString>;
// Lets std::optional<QString> serve as a QTest data column.
Q_DECLARE_METATYPE(MaybeText)

char *toString(const MaybeText &text)
{
    // QCOMPARE prints failing values through this overload: the text in quotes, or "nothing" for
    // an empty optional.
    return text ? QTest::toString(u'"' + *text + u'"') : qstrdup("nothing");
}

class TestCopying : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hintCaption();
    void playEntryAddress_data();
    void playEntryAddress();
};

void TestCopying::hintCaption()
{
    QCOMPARE(QStringView(copying::kHintCaption), u"提示：搜索资源 > 选择资源双击解析"_s);
    QCOMPARE(copying::updateCaption(u"http://x.example/"_s), u"[双击复制地址] 更新地址:http://x.example/"_s);
}

void TestCopying::playEntryAddress_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<MaybeText>("expected");

    QTest::newRow("label and address") << u"第1集$http://v.example/1.m3u8"_s << MaybeText(u"http://v.example/1.m3u8"_s);
    QTest::newRow("second $ ends the address") << u"a$b$c"_s << MaybeText(u"b"_s);
    // An empty address still counts as found; only a line without any $ gives no value.
    QTest::newRow("line ending in $") << u"第1集$"_s << MaybeText(QString());
    QTest::newRow("two $ at once") << u"a$$c"_s << MaybeText(QString());
    QTest::newRow("no label") << u"$http://v.example/2"_s << MaybeText(u"http://v.example/2"_s);
    QTest::newRow("spaces kept") << u"a$ http://x $"_s << MaybeText(u" http://x "_s);
    QTest::newRow("no $") << u"第1集"_s << MaybeText();
    QTest::newRow("no line selected") << QString() << MaybeText();
}

void TestCopying::playEntryAddress()
{
    QFETCH(QString, line);
    QFETCH(MaybeText, expected);
    const MaybeText address = copying::playEntryAddress(line);
    QCOMPARE(address, expected);
}

QTEST_APPLESS_MAIN(TestCopying)
#include "tst_copying.moc"
