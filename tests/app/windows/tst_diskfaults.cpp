// The window against a disk that misbehaves: the favourites file or the
// playlist folder is something else than expected, cannot be written, or
// holds garbage. Each failure is told in a message that names what failed,
// and every line kept before survives byte for byte.
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "diskfault.h"
#include "fakemsgbox.h"
#include "samplesite.h"
#include "testproxy.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFailedAdd = u"加入收藏夹失败。\r\n无法写入收藏夹文件 histoy.dat："_s;
const QString kFailedPlaylist = u"播放列表生成失败。\r\n无法生成播放列表 "_s;
const QString kEmpty = u"您的收藏夹是空的!"_s;
const QString kAdded = u"您的影片已成功收录到了收藏夹中。"_s;

// The favourites kept before every case.
const QByteArray kKept = u"西游记--[国产剧]--2026-12-01--http://zy0.example/vod/detail/1.html\r\n"
                         "红楼梦--国产剧--2026-12-03--http://zy1.example/?m=vod-detail-id-103.html\r\n"_s.toUtf8();

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestDiskFaults : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void favouritesFaults_data();
    void favouritesFaults();
    void garbageFavourites();
    void playlistFaults_data();
    void playlistFaults();

private:
    // Opens a hit that is not in the favourites yet; no page is fetched.
    void openNewHit();

    TestServer m_server;
};

void TestDiskFaults::initTestCase()
{
    // Only the version notice goes to the network; it stays on the loopback.
    QVERIFY(m_server.listen());
    m_server.setHandler(samplesite::sampleSiteAnswer);
    testproxy::through(m_server);
}

void TestDiskFaults::init()
{
    QVERIFY(makeFolder());
    QVERIFY(loadWindow());
    QVERIFY(QFileInfo(path(u"List"_s)).isDir());
}

void TestDiskFaults::cleanup()
{
    closeWindow();
}

void TestDiskFaults::openNewHit()
{
    // An empty link: opening only takes the hit as the current one.
    m_window->resultModel()->setRows({ResultRow{u"三国演义"_s, u"[国产剧]"_s, u"2026-12-04"_s, QString()}});
    m_window->openHit(0);
    QCOMPARE(m_window->currentRecord(), u"三国演义--[国产剧]--2026-12-04--"_s);
}

void TestDiskFaults::favouritesFaults_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("cause");   // the end of the failure message
    QTest::addColumn<bool>("shownAfter"); // the kept lines are still shown

    QTest::newRow("histoy.dat is a folder") << u"folder"_s << u"同名的文件夹已存在"_s << false;
    QTest::newRow("histoy.dat read-only") << u"read-only file"_s << u"文件是只读的"_s << true;
    QTest::newRow("histoy.dat links to /dev/full") << u"dev full"_s << u"这不是一个普通文件"_s << false;
}

// A favourite that cannot be kept is reported as such, never as kept, and
// the lines kept before stay as they were.
void TestDiskFaults::favouritesFaults()
{
    QFETCH(QString, place);
    QFETCH(QString, cause);
    QFETCH(bool, shownAfter);

    const QString file = path(u"histoy.dat"_s);
    QVERIFY(writeBytes(file, kKept));
    DiskFault fault(place, file, kKept);
    QVERIFY2(fault.isSetUp(), fault.error());
    if (fault.skipReason())
        QSKIP(fault.skipReason());
    const QString guarded = fault.guarded(); // where the kept lines are

    openNewHit();
    child<QPushButton>("Command1_0")->click();
    QCOMPARE(m_boxes->shown.size(), 1);
    const MsgBox::Request box = m_boxes->shown.takeFirst();
    QCOMPARE(box.title, u"系统提示"_s);
    QCOMPARE(box.icon, MsgBox::Icon::Warning);
    QVERIFY2(box.text.startsWith(kFailedAdd), qPrintable(box.text));
    QVERIFY2(box.text.size() > kFailedAdd.size(), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(cause), qPrintable(box.text));
    if (place != u"dev full")
        QCOMPARE(readBytes(guarded), kKept);

    // Showing the favourites shows the kept lines, or tells that none can be
    // read; the list is never left half filled.
    m_window->resultModel()->clear();
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    if (shownAfter) {
        QVERIFY(m_boxes->shown.isEmpty());
        QCOMPARE(m_window->resultModel()->rowCount(), 2);
        QCOMPARE(m_window->resultModel()->row(1).name, u"红楼梦"_s);
    } else {
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown.at(0).text, kEmpty);
        QCOMPARE(m_window->resultModel()->rowCount(), 0);
    }
    QVERIFY(!QFileInfo(u"/dev/full"_s).isFile());
}

// 100,000 lines of garbage bytes are all shown, one row each, and a new
// favourite goes after them without touching a byte of theirs.
void TestDiskFaults::garbageFavourites()
{
    constexpr int kLines = 100'000;
    QRandomGenerator random(11);
    QByteArray garbage;
    garbage.reserve(kLines * 40);
    for (int line = 0; line < kLines; ++line) {
        const int length = int(random.bounded(80));
        for (int i = 0; i < length; ++i) {
            char c = char(random.bounded(256));
            if (c == '\r')
                c = '\0'; // a CR would end the line here
            garbage += c;
        }
        if (line % 1000 == 0)
            garbage += "--\xFF--\xC0\x80--"; // pieces that look like columns
        garbage += "\r\n";
    }
    const QString file = path(u"histoy.dat"_s);
    QVERIFY(writeBytes(file, garbage));

    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    QVERIFY(m_boxes->shown.isEmpty());
    QCOMPARE(m_window->resultModel()->rowCount(), kLines);

    openNewHit();
    child<QPushButton>("Command1_0")->click();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).text, kAdded);
    const QByteArray added = u"三国演义--[国产剧]--2026-12-04--\r\n"_s.toUtf8();
    QCOMPARE(readBytes(file), garbage + added);

    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    QCOMPARE(m_window->resultModel()->rowCount(), kLines + 1);
    QCOMPARE(m_window->resultModel()->row(kLines).name, u"三国演义"_s);
}

void TestDiskFaults::playlistFaults_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("cause");

    QTest::newRow("List removed") << u"removed"_s << u"文件夹 List 不存在"_s;
    QTest::newRow("List read-only") << u"read-only"_s << u"文件夹 List 是只读的"_s;
    QTest::newRow("List is a file") << u"file"_s << u"List 不是文件夹"_s;
}

// A playlist that cannot be written is reported, and a playlist of the same
// name written before stays as it was.
void TestDiskFaults::playlistFaults()
{
    QFETCH(QString, place);
    QFETCH(QString, cause);

    const QString list = path(u"List"_s);
    const QString playlist = list + u"/三国演义.dpl"_s;
    const QByteArray old = "DAUMPLAYLIST\r\ntopindex=0\r\n1*file*old\r\n1*title*old\r\n1*played*0\r\n\r\n";
    QVERIFY(writeBytes(playlist, old));
    QString guarded = playlist;
    std::unique_ptr<ReadOnlyGuard> readOnly;
    if (place == u"removed") {
        QVERIFY(QDir(list).removeRecursively());
        guarded.clear();
    } else if (place == u"read-only") {
        readOnly = std::make_unique<ReadOnlyGuard>(list);
        if (!readOnly->isActive())
            QSKIP(readOnly->whyNot());
    } else if (place == u"file") {
        QVERIFY(QDir(list).removeRecursively());
        QVERIFY(writeBytes(list, old));
        guarded = list;
    }

    openNewHit();
    QCOMPARE(child<QLabel>("Label3")->text(), u"三国演义"_s);
    child<PlayList>("List2")->addItems({u"第01集$http://m.example/1.m3u8"_s, u"第02集$http://m.example/2.m3u8"_s});
    child<QPushButton>("Command1_1")->click();
    QCOMPARE(m_boxes->shown.size(), 2); // the question, then the outcome
    const MsgBox::Request box = m_boxes->shown.at(1);
    QCOMPARE(box.title, u"系统提示"_s);
    QCOMPARE(box.icon, MsgBox::Icon::Warning);
    QVERIFY2(box.text.startsWith(kFailedPlaylist), qPrintable(box.text));
    QVERIFY2(box.text.contains(u"三国演义.dpl"_s), qPrintable(box.text));
    QVERIFY2(box.text.endsWith(cause), qPrintable(box.text));
    if (!guarded.isEmpty())
        QCOMPARE(readBytes(guarded), old);
    else
        QVERIFY(!QFileInfo::exists(list));
}

QTEST_MAIN(TestDiskFaults)
#include "tst_diskfaults.moc"
