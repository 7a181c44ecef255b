/*
 * Tests for the play history store and its helpers: writing and reading the history text, loading
 * a folder's history file and setting a damaged one aside, recording, removing and clearing
 * entries, per-title skip marks, resume position, clock text and the proxy address given to the
 * player. Tests that touch disk each use their own QTemporaryDir. They check what was saved by
 * building a second PlayHistory on the same folder, so the results come from the file rather than
 * from memory.
 */
#include "player/playerproxy.h"
#include "player/playhistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPlayHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
    void damagedText_data();
    void damagedText();
    void damagedFileIsSetAsideOnce();
    void damagedFileThatCannotBeSetAsideIsNeverWritten();
    void oneEntryPerTitleNewestFirst();
    void keepsTheLast200();
    void skipsPerTitle();
    void resumePosition_data();
    void resumePosition();
    void clockText_data();
    void clockText();
    void playerProxy_data();
    void playerProxy();

private:
    static PlayRecord record(const QString &title, double position = 100, double duration = 1200);
};

// Fills every field of a PlayRecord so that a round trip compares them all; the link and address
// vary only by title.
PlayRecord TestPlayHistory::record(const QString &title, double position, double duration)
{
    PlayRecord played;
    played.title = title;
    played.link = u"http://zy.example/detail/"_s + title + u".html"_s;
    played.source = u"资源站一"_s;
    played.list = 2;
    played.row = 3;
    played.label = u"第4集"_s;
    played.address = u"http://cdn.example/"_s + title + u"/4.m3u8"_s;
    played.position = position;
    played.duration = duration;
    // A fixed time with a +8 hour offset makes the written text checkable as
    // "2026-05-01T20:15:30+08:00".
    played.time = QDateTime(QDate(2026, 5, 1), QTime(20, 15, 30), Qt::OffsetFromUTC, 8 * 3600);
    return played;
}

void TestPlayHistory::roundTrip()
{
    PlayHistoryData data;
    // The second entry has zero position and duration, so zeros must also come back unchanged.
    data.entries = {record(u"西游记"_s, 612.5, 2710), record(u"红楼梦"_s, 0, 0)};
    data.skips = {{u"西游记"_s, SkipMarks{90, 120}}};
    const QByteArray text = playhistory::serialise(data);
    const Expected<PlayHistoryData> read = playhistory::parse(text);
    QVERIFY(read);
    QCOMPARE(read.value().entries.size(), 2);
    // Comparing the first entry alone, before the whole data, points a failure at a record field
    // rather than at skips or order.
    QCOMPARE(read.value().entries.first(), data.entries.first());
    QCOMPARE(read.value(), data);
    // The file's own words, as other programs read it.
    QVERIFY(text.contains("\"version\": 1"));
    QVERIFY(text.contains("\"time\": \"2026-05-01T20:15:30+08:00\""));
    QVERIFY(text.contains("\"title\": \"西游记\""));
    QVERIFY(text.contains("\"list\": 2"));
}

void TestPlayHistory::damagedText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("cut off") << QByteArray(R"({"version":1,"entries":[{"title":"a")");
    QTest::newRow("not an object") << QByteArray("[1,2]");
    QTest::newRow("other version") << QByteArray(R"({"version":2,"entries":[]})");
    QTest::newRow("no entries") << QByteArray(R"({"version":1})");
    // The length is given because the literal holds a NUL byte, which would otherwise end it.
    QTest::newRow("binary") << QByteArray("\xff\xfe\x00\x01", 4);
    QTest::newRow("empty") << QByteArray();
}

void TestPlayHistory::damagedText()
{
    QFETCH(QByteArray, text);
    const Expected<PlayHistoryData> read = playhistory::parse(text);
    QVERIFY(!read);
    // Every rejected text must come with a non-empty reason.
    QVERIFY(!read.error().reason.isEmpty());
}

void TestPlayHistory::damagedFileIsSetAsideOnce()
{
    QTemporaryDir folder;
    const QString path = playhistory::filePath(folder.path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"version\":1,\"entries\":[");
    file.close();

    // A fixed "now" fixes the set-aside name: the date and time are appended as
    // ".broken-20260501-090000".
    const QDateTime now(QDate(2026, 5, 1), QTime(9, 0, 0));
    PlayHistory history(folder.path(), now);
    const QString message = history.takeMessage();
    QVERIFY(message.contains(u"history.json"_s));
    QVERIFY(message.contains(u"history.json.broken-20260501-090000"_s));
    // takeMessage hands the message over and leaves it empty.
    QVERIFY(history.takeMessage().isEmpty()); // said once
    QVERIFY(history.entries().isEmpty());
    QFile aside(path + u".broken-20260501-090000"_s);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("{\"version\":1,\"entries\":["));

    // The copy keeps the old text, so a new history may take the place.
    QVERIFY(history.record(record(u"西游记"_s)));
    // A fresh reader finds one entry, so the new history replaced the damaged file.
    QCOMPARE(PlayHistory(folder.path()).entries().size(), 1);
}

void TestPlayHistory::damagedFileThatCannotBeSetAsideIsNeverWritten()
{
    QTemporaryDir folder;
    const QString path = playhistory::filePath(folder.path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("damaged");
    file.close();
    // Every name the copy could take is taken by a folder.
    const QDateTime now(QDate(2026, 5, 1), QTime(9, 0, 0));
    const QString stem = path + u".broken-20260501-090000"_s;
    QVERIFY(QDir().mkpath(stem));
    // This covers the plain stem and suffixes -2 to -999; with all of them occupied, setting the
    // file aside must fail.
    for (int n = 2; n < 1000; ++n)
        QVERIFY(QDir().mkpath(stem + u'-' + QString::number(n)));

    PlayHistory history(folder.path(), now);
    QVERIFY(!history.takeMessage().isEmpty());
    const Expected<void> saved = history.record(record(u"西游记"_s));
    QVERIFY(!saved);
    QVERIFY(!saved.error().reason.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are unchanged, so record() refused to overwrite a file it could not set aside.
    QCOMPARE(file.readAll(), QByteArray("damaged"));
}

void TestPlayHistory::oneEntryPerTitleNewestFirst()
{
    QTemporaryDir folder;
    PlayHistory history(folder.path());
    QVERIFY(history.record(record(u"西游记"_s, 100)));
    QVERIFY(history.record(record(u"红楼梦"_s, 200)));
    // Recording a title again replaces its entry and moves it to the front, so only two entries
    // remain.
    QVERIFY(history.record(record(u"西游记"_s, 300)));
    const PlayHistory reread(folder.path());
    QCOMPARE(reread.entries().size(), 2);
    QCOMPARE(reread.entries().at(0).title, u"西游记"_s);
    QCOMPARE(reread.entries().at(0).position, 300.0);
    QCOMPARE(reread.entries().at(1).title, u"红楼梦"_s);
    QCOMPARE(reread.find(u"http://zy.example/detail/红楼梦.html"_s, {})->position, 200.0);
    QVERIFY(!reread.find(u"http://zy.example/detail/水浒传.html"_s, {}));

    // Index 0 is the newest entry, 西游记, which leaves one entry on disk.
    QVERIFY(history.remove(0));
    QCOMPARE(PlayHistory(folder.path()).entries().size(), 1);
    QVERIFY(history.clear());
    QVERIFY(PlayHistory(folder.path()).entries().isEmpty());
}

void TestPlayHistory::keepsTheLast200()
{
    QTemporaryDir folder;
    PlayHistory history(folder.path());
    // Titles run from 0 to kMaxEntries+4. The oldest five, 0 to 4, fall off, so the list runs from
    // kMaxEntries+4 down to "5".
    for (int i = 0; i < playhistory::kMaxEntries + 5; ++i)
        QVERIFY(history.record(record(QString::number(i))));
    const PlayHistory reread(folder.path());
    QCOMPARE(reread.entries().size(), playhistory::kMaxEntries);
    QCOMPARE(reread.entries().first().title, QString::number(playhistory::kMaxEntries + 4));
    QCOMPARE(reread.entries().last().title, u"5"_s);
}

void TestPlayHistory::skipsPerTitle()
{
    QTemporaryDir folder;
    PlayHistory history(folder.path());
    QVERIFY(history.setSkips(u"西游记"_s, {90, 120}));
    // An end mark of 0 is stored as given.
    QVERIFY(history.setSkips(u"红楼梦"_s, {30, 0}));
    const PlayHistory reread(folder.path());
    QCOMPARE(reread.skips(u"西游记"_s), (SkipMarks{90, 120}));
    QCOMPARE(reread.skips(u"红楼梦"_s), (SkipMarks{30, 0}));
    // A title with no marks gets a default SkipMarks.
    QCOMPARE(reread.skips(u"水浒传"_s), SkipMarks{});
}

void TestPlayHistory::resumePosition_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("expected");
    QTest::newRow("middle") << 600.0 << 2700.0 << 600.0;
    // Positions under 10 s resume from 0, and exactly 10 s is kept.
    QTest::newRow("under ten seconds") << 9.9 << 2700.0 << 0.0;
    QTest::newRow("ten seconds") << 10.0 << 2700.0 << 10.0;
    // Within 10 s of the end resumes from 0, and exactly 10 s before the end is kept.
    QTest::newRow("near the end") << 2695.0 << 2700.0 << 0.0;
    QTest::newRow("ten before the end") << 2690.0 << 2700.0 << 2690.0;
    // A zero duration leaves only the start rule, so 600 is kept; NaN gives 0.
    QTest::newRow("duration unknown") << 600.0 << 0.0 << 600.0;
    QTest::newRow("not a number") << qQNaN() << 2700.0 << 0.0;
}

void TestPlayHistory::resumePosition()
{
    QFETCH(double, position);
    QFETCH(double, duration);
    QFETCH(double, expected);
    QCOMPARE(playhistory::resumePosition(position, duration), expected);
}

void TestPlayHistory::clockText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << u"00:00"_s;
    // 754.9 s becomes 12:34 (12×60+34 = 754), and the fraction is dropped.
    QTest::newRow("minutes") << 754.9 << u"12:34"_s;
    // 3725 s is 1 h 2 min 5 s; the hour is not padded, but minutes and seconds are.
    QTest::newRow("an hour") << 3725.0 << u"1:02:05"_s;
    // Negative input shows as zero.
    QTest::newRow("negative") << -3.0 << u"00:00"_s;
}

void TestPlayHistory::clockText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(playhistory::clockText(seconds), text);
}

void TestPlayHistory::playerProxy_data()
{
    using Kind = net::ProxySetting::Kind;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    QTest::newRow("http proxy") << int(Kind::Http) << u"http://cdn.example/a.m3u8"_s << u"http://10.0.0.1:8080"_s;
    // Loopback and localhost addresses get no proxy, whatever the kind.
    QTest::newRow("loopback bypasses") << int(Kind::Http) << u"http://127.0.0.1:5000/t/a.m3u8"_s << QString();
    QTest::newRow("localhost bypasses") << int(Kind::System) << u"http://localhost:5000/a.m3u8"_s << QString();
    // A system setting yields the word "env".
    QTest::newRow("system") << int(Kind::System) << u"https://cdn.example/a.m3u8"_s << u"env"_s;
    QTest::newRow("none") << int(Kind::None) << u"https://cdn.example/a.m3u8"_s << QString();
    // A SOCKS5 setting gives no proxy address for the player.
    QTest::newRow("socks5 cannot") << int(Kind::Socks5) << u"https://cdn.example/a.m3u8"_s << QString();
}

void TestPlayHistory::playerProxy()
{
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    // The kind travels through the data table as an int and is cast back here.
    const net::ProxySetting setting{net::ProxySetting::Kind(kind), u"10.0.0.1"_s, 8080};
    QCOMPARE(playerproxy::forAddress(setting, address), expected);
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestPlayHistory)
#include "tst_playhistory.moc"
