#include "library/copying.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using MaybeText = std::optional<QString>;
Q_DECLARE_METATYPE(MaybeText)

char *toString(const MaybeText &text)
{
    return text ? QTest::toString(u'"' + *text + u'"') : qstrdup("nothing");
}

class TestCopying : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hintCaption();
    void playEntryAddress_data();
    void playEntryAddress();
    void updateAddress_data();
    void updateAddress();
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

void TestCopying::updateAddress_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<MaybeText>("expected");

    QTest::newRow("hint before any notice") << u"提示：搜索资源 > 选择资源双击解析"_s << MaybeText();
    QTest::newRow("hint constant") << QStringView(copying::kHintCaption).toString() << MaybeText();
    QTest::newRow("update notice") << copying::updateCaption(u"http://dl.example:8080/v1.1/setup.exe?a=b:c"_s)
                                   << MaybeText(u"http://dl.example:8080/v1.1/setup.exe?a=b:c"_s);
    QTest::newRow("update notice without address") << copying::updateCaption(QString()) << MaybeText(QString());
    QTest::newRow("caption exactly as shown")
        << u"[双击复制地址] 更新地址:http://x.example/"_s << MaybeText(u"http://x.example/"_s);
    QTest::newRow("full-width colon only") << u"提示：别的文字"_s << MaybeText();
}

void TestCopying::updateAddress()
{
    QFETCH(QString, caption);
    QFETCH(MaybeText, expected);
    QCOMPARE(copying::updateAddressFromCaption(caption), expected);
}

QTEST_APPLESS_MAIN(TestCopying)
#include "tst_copying.moc"
