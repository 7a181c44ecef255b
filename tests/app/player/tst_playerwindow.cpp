/*
 * Tests the player window against clips that ffmpeg makes and a local TestServer serves: playing
 * with a picture, failures, moving between entries, keys, seeking, history and resuming, skipping
 * opening and ending, and ad stripping through the shared playlist server, with and without a
 * proxy. initTestCase builds the clips and the spliced playlists once, and installs a handler that
 * can hold the answers for "gated". init gives each test a fresh PlayHistory over m_data and a new
 * PlayerWindow, and cleanup destroys the window before the history, then deletes the history file.
 * session() turns folder names into a PlaySession, and main doubles as a child player so one test
 * can kill a process mid-play.
 */
#include "fakemsgbox.h"
#include "testclips.h"
#include "testproxy.h"
#include "testserver.h"

#include "app/flows/builtinplay.h"
#include "app/flows/playflows.h"
#include "app/player/historywindow.h"
#include "app/player/mediaengine.h"
#include "app/player/mediaengineloader.h"
#include "app/player/playerview.h"
#include "app/player/playerwindow.h"
#include "app/widgets/autosizelabel.h"
#include "app/widgets/playentrylist.h"
#include "app/windows/frmmain.h"
#include "loadedwindow.h"
#include "net/proxysetting.h"
#include "player/playhistory.h"
#include "samplesite.h"
#include "streams/playlistserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Generous: the machine may be busy, and decoding runs in software.
constexpr int kWait = 60'000;

// Whether the picture shows more than one colour.
bool hasPicture(const QImage &image)
{
    // Samples every third pixel in each direction against the top-left one. A frame of a single
    // colour, such as an undrawn black view, counts as no picture, and so does a null image.
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

// The segments of a playlist's text ("#EXTINF:<seconds>," and its address).
QList<std::pair<QByteArray, QByteArray>> segmentsOf(const QByteArray &playlist)
{
    // Pairs each "#EXTINF:" line with the line after it. The k + 1 bound drops a tag on the very
    // last line, which has no address. Trimming removes any trailing CR, so
    // "#EXTINF:1.000,\nseg0.ts\n" gives the pair ("#EXTINF:1.000,", "seg0.ts").
    QList<std::pair<QByteArray, QByteArray>> segments;
    const QList<QByteArray> lines = playlist.split('\n');
    for (qsizetype k = 0; k + 1 < lines.size(); ++k) {
        if (lines.at(k).startsWith("#EXTINF:"))
            segments.append({lines.at(k).trimmed(), lines.at(k + 1).trimmed()});
    }
    return segments;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folder first, because spliced/ and gated/ are not made by testclips. The
    // write succeeds only when every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestPlayerWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void playsWithPicture();
    void failures_data();
    void failures();
    void nextEpisodeThenEnded();
    void keys();
    void seekingWithTheSlider();
    void historyAndResume();
    void skipsOpeningAndEnding();
    void resumesAfterTheProgramWasKilled();
    void playsFromTheDetailPageAndTheHistory();
    void stripsTheInsertedAds();
    void aSupersededPlayGetsNoNotice();
    void strippedStreamsKeepTheProxy();

private:
    PlaySession session(const QStringList &folders, int row = 0) const;
    int requestsFor(const QByteArray &path) const;
    PlayerView *view() const { return m_window->view(); }
    template <typename T> T *control(const QString &name) const { return m_window->findChild<T *>(name); }

    TestServer m_server;
    QTemporaryDir m_clips;
    QTemporaryDir m_data;
    std::unique_ptr<PlayHistory> m_history;
    std::unique_ptr<PlayerWindow> m_window;
    double m_adSeconds = 0;   // the ad spliced into "spliced" and "gated"
    bool m_holdGated = false; // answers for "gated" wait for releaseHeld()
};

void TestPlayerWindow::initTestCase()
{
    // Skips every test of the class when ffmpeg is missing, since there would be no clips to play.
    if (!testclips::haveFfmpeg())
        QSKIP("ffmpeg is needed to make the test clips");
    QString error;
    // The lengths in seconds are what the tests rely on: ep1 reports a duration of about 10, ep2
    // is short enough to end on its own, and long is 60 s so there is room for seeks to 15 and 20.
    QVERIFY2(testclips::make(m_clips.filePath(u"ep1"_s), 10, &error), qPrintable(error));
    QVERIFY2(testclips::make(m_clips.filePath(u"ep2"_s), 4, &error), qPrintable(error));
    QVERIFY2(testclips::make(m_clips.filePath(u"long"_s), 60, &error), qPrintable(error));
    // A file with a playlist's name but no playlist inside, used by the "not media" failure row.
    QFile notMedia(m_clips.filePath(u"notmedia.m3u8"_s));
    QVERIFY(notMedia.open(QIODevice::WriteOnly));
    notMedia.write("this is no playlist\n");
    notMedia.close();

    // "long" as a resource site hands it out: three seconds of another
    // picture in another size spliced in between discontinuities after its
    // second segment.
    QVERIFY2(testclips::make(m_clips.filePath(u"ad"_s), 3, &error, u"color=c=red:size=320x240:rate=25"_s, 1),
             qPrintable(error));
    // Rebuilds long's playlist as VOD and inserts the ad's three segments after long's second
    // segment, between two discontinuity tags. The addresses get ../long/ and ../ad/ because the
    // playlist sits in its own folder. For each ad length, sliced(8) drops "#EXTINF:" and
    // chopped(1) drops the comma, so "#EXTINF:1.000," adds 1.0, and the three together must come
    // to about 3 s.
    const auto film = segmentsOf(fileBytes(m_clips.filePath(u"long/index.m3u8"_s)));
    const auto ad = segmentsOf(fileBytes(m_clips.filePath(u"ad/index.m3u8"_s)));
    QCOMPARE(ad.size(), 3);
    QByteArray spliced = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    for (qsizetype k = 0; k < film.size(); ++k) {
        if (k == 2) {
            spliced += "#EXT-X-DISCONTINUITY\n";
            for (const auto &[length, name] : ad) {
                spliced += length + "\n../ad/" + name + "\n";
                m_adSeconds += length.sliced(8).chopped(1).toDouble();
            }
            spliced += "#EXT-X-DISCONTINUITY\n";
        }
        spliced += film.at(k).first + "\n../long/" + film.at(k).second + "\n";
    }
    spliced += "#EXT-X-ENDLIST\n";
    QVERIFY(qAbs(m_adSeconds - 3) < 0.05);
    QVERIFY(writeFile(m_clips.filePath(u"spliced/index.m3u8"_s), spliced));
    // The same playlist under a second folder, so its answers can be held without touching
    // "spliced".
    QVERIFY(writeFile(m_clips.filePath(u"gated/index.m3u8"_s), spliced));

    // Serves files from the clips folder. The lambda reads m_holdGated on every request, so
    // setting the flag later holds only the answers for /gated/ paths, which then wait for
    // releaseHeld().
    m_server.setHandler([this, files = testclips::fileHandler(m_clips.path())](const RecordedRequest &request) {
        TestResponse response = files(request);
        response.held = m_holdGated && request.path.startsWith("/gated/");
        return response;
    });
    QVERIFY(m_server.listen());
    // Set here, before init creates any engine.
    mediaengineloader::setModuleFile(QString::fromUtf8(MORLAVI_MPV_MODULE));
}

void TestPlayerWindow::init()
{
    // Each test gets its own history and window, both over the same m_data folder. The error text
    // is read only when creating the engine failed.
    m_history = std::make_unique<PlayHistory>(m_data.path());
    const Expected<MediaEngine *> engine = mediaengineloader::create(nullptr);
    QVERIFY2(engine, qPrintable(engine ? QString() : engine.error().reason));
    m_window = std::make_unique<PlayerWindow>(engine.value(), m_history.get());
    // No row here is about the limit on the first picture: on a crowded
    // machine software decoding and drawing may take longer than users wait.
    view()->setFrameTimeout(10 * kWait);
    m_window->show();
    // The window must be exposed and active, or the key clicks in keys() would not reach it.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestPlayerWindow::cleanup()
{
    // The window is given a raw pointer to the history, so it goes first. Removing the file means
    // the next test starts with an empty history.
    m_window.reset();
    m_history.reset();
    QFile::remove(playhistory::filePath(m_data.path()));
}

PlaySession TestPlayerWindow::session(const QStringList &folders, int row) const
{
    // Title, link, source and list are fixed, and historyAndResume expects exactly these values
    // back from the record. Folder i becomes the entry "第{i+1}集$<base>/<folder>/index.m3u8", so
    // {"ep1", "ep2"} gives 第1集 for /ep1/ and 第2集 for /ep2/.
    PlaySession played;
    played.title = u"测试片"_s;
    played.link = u"http://zy.example/detail/1.html"_s;
    played.source = u"资源站一"_s;
    played.list = 2;
    for (int i = 0; i < folders.size(); ++i)
        played.entries.append(u"第%1集$%2/%3/index.m3u8"_s.arg(i + 1).arg(m_server.baseUrl(), folders.at(i)));
    played.row = row;
    return played;
}

// Counts recorded requests whose path matches exactly. The server's record is not cleared between
// tests, so callers compare against a count taken before they start.
int TestPlayerWindow::requestsFor(const QByteArray &path) const
{
    int count = 0;
    for (const RecordedRequest &request : m_server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

void TestPlayerWindow::playsWithPicture()
{
    // The address, the entry index and the title are set inside play() itself, so they are
    // compared at once. State, position and duration come from the engine later, which is why
    // those checks use QTRY.
    m_window->play(session({u"ep1"_s, u"ep2"_s}));
    QCOMPARE(view()->address(), m_server.baseUrl() + u"/ep1/index.m3u8"_s);
    QCOMPARE(view()->entryIndex(), 0);
    QCOMPARE(m_window->windowTitle(), u"测试片 - 第1集"_s);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(view()->position() > 0.5, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(view()->duration() - 10) < 0.5, kWait);
    QVERIFY(!view()->paused());
    // Paused, the picture stays however slowly this machine decodes.
    view()->setPaused(true);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"paused"_s, kWait);
    QVERIFY(view()->paused());
    // The grab is retried until a frame of more than one colour has been drawn; a single grab
    // could still catch an empty view.
    QTRY_VERIFY_WITH_TIMEOUT(hasPicture(view()->grabPicture()), kWait);
    const QImage picture = view()->grabPicture();
    QVERIFY(picture.width() > 100 && picture.height() > 80);
    // The label ends with the duration of the 10-second clip.
    QVERIFY(control<QLabel>(u"timeLabel"_s)->text().endsWith(u" / 00:10"_s));
    QCOMPARE(control<QListWidget>(u"episodeList"_s)->count(), 2);
    QCOMPARE(control<QListWidget>(u"episodeList"_s)->currentRow(), 0);
    // The properties are there for anyone who drives the player from outside.
    QCOMPARE(view()->property("state").toString(), u"paused"_s);
    QCOMPARE(view()->property("entryIndex").toInt(), 0);
}

void TestPlayerWindow::failures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    // Addresses that start with "/" get the server's base in front, "refused" is swapped for a
    // server that is then closed, and the ftp address is used as it stands. The reason must appear
    // in the status, ignoring case.
    QTest::newRow("404") << u"/missing/index.m3u8"_s << u"404"_s;
    QTest::newRow("not media") << u"/notmedia.m3u8"_s << QString();
    QTest::newRow("refused") << u"refused"_s << u"refused"_s;
    QTest::newRow("not http") << u"ftp://127.0.0.1/a.m3u8"_s << u"http"_s;
}

void TestPlayerWindow::failures()
{
    QFETCH(QString, address);
    QFETCH(QString, reason);
    if (address == u"refused"_s) {
        TestServer closed;
        QVERIFY(closed.listen());
        address = closed.baseUrl() + u"/index.m3u8"_s; // nothing listens there once it is gone
    } else if (address.startsWith(u'/')) {
        address = m_server.baseUrl() + address;
    }
    FakeMessageBoxes boxes;
    PlaySession played = session({u"ep1"_s, u"ep2"_s});
    played.entries[0] = u"第1集$"_s + address;
    // Some failures end only by the limit on the first picture: this row
    // keeps the users' limit, and the play after it gets the long one.
    view()->setFrameTimeout(PlayerView::kFrameTimeoutMs);
    m_window->play(played);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"failed"_s, kWait);
    view()->setFrameTimeout(10 * kWait);
    QVERIFY2(m_window->status().contains(reason, Qt::CaseInsensitive), qPrintable(m_window->status()));
    // The "not media" row has an empty reason, which any status contains, so this line is what
    // makes that row require a status at all.
    QVERIFY(!m_window->status().isEmpty());
    // Failures are reported in the status only, never in a message box.
    QVERIFY(boxes.shown.isEmpty());
    // The list stays usable: the next entry plays.
    auto *list = control<QListWidget>(u"episodeList"_s);
    // A click to select the item, then a double-click to play it. The entry index changes within
    // the double-click itself.
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(view()->entryIndex(), 1);
    QTRY_VERIFY2_WITH_TIMEOUT(view()->state() == u"playing"_s, qPrintable(m_window->status()), kWait);
}

void TestPlayerWindow::nextEpisodeThenEnded()
{
    PlaySession played = session({u"ep2"_s, u"ep2"_s});
    // Starting 2 s into the 4-second ep2 leaves the first entry almost at once, so the window
    // moves to entry 1 by itself. That entry has no next one, so it ends as "ended" and the index
    // stays at 1.
    played.start = 2; // the last two seconds of the first
    m_window->play(played);
    QTRY_COMPARE_WITH_TIMEOUT(view()->entryIndex(), 1, kWait);
    QCOMPARE(m_window->windowTitle(), u"测试片 - 第2集"_s);
    QCOMPARE(control<QListWidget>(u"episodeList"_s)->currentRow(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"ended"_s, kWait);
    QCOMPARE(view()->entryIndex(), 1);
}

void TestPlayerWindow::keys()
{
    m_window->play(session({u"long"_s, u"ep2"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);

    // Space toggles pause. While paused near the start, Right must bring the position to at least
    // 4.5 s and Left back below it.
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"paused"_s, kWait);
    QVERIFY(view()->paused());
    QTest::keyClick(m_window.get(), Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(view()->position() >= 4.5, kWait);
    QTest::keyClick(m_window.get(), Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(view()->position() < 4.5, kWait);
    QTest::keyClick(m_window.get(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);

    auto *volume = control<QSlider>(u"volumeSlider"_s);
    // The volume is expected to start at 100. Down lowers it by kVolumeStep and Up restores it,
    // both checked at once, without waiting.
    QTest::keyClick(m_window.get(), Qt::Key_Down);
    QCOMPARE(volume->value(), 100 - PlayerWindow::kVolumeStep);
    QTest::keyClick(m_window.get(), Qt::Key_Up);
    QCOMPARE(volume->value(), 100);

    QTest::keyClick(m_window.get(), Qt::Key_F);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isFullScreen(), kWait);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isFullScreen(), kWait);
    // A double-click on the engine's own view enters full screen, just as F does.
    QTest::mouseDClick(view()->engine()->view(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isFullScreen(), kWait);
    QTest::keyClick(m_window.get(), Qt::Key_F);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isFullScreen(), kWait);

    // PageDown and N move to the next entry, PageUp and P to the previous one, and each is checked
    // at once.
    QTest::keyClick(m_window.get(), Qt::Key_PageDown);
    QCOMPARE(view()->entryIndex(), 1);
    QTest::keyClick(m_window.get(), Qt::Key_P);
    QCOMPARE(view()->entryIndex(), 0);
    QTest::keyClick(m_window.get(), Qt::Key_N);
    QCOMPARE(view()->entryIndex(), 1);
    QTest::keyClick(m_window.get(), Qt::Key_PageUp);
    QCOMPARE(view()->entryIndex(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);

    auto *speed = control<QComboBox>(u"speedBox"_s);
    QCOMPARE(speed->itemData(0).toDouble(), 0.5);
    QCOMPARE(speed->itemData(speed->count() - 1).toDouble(), 2.0);
}

void TestPlayerWindow::seekingWithTheSlider()
{
    m_window->play(session({u"ep1"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(view()->duration() > 9, kWait);
    view()->setPaused(true);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"paused"_s, kWait);
    auto *slider = control<QSlider>(u"seekSlider"_s);
    // On the 10-second clip, this slider position followed by a page step must bring the view to
    // at least 6.5 s. The time label must still show a time under ten seconds.
    slider->setSliderPosition(7000);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QTRY_VERIFY_WITH_TIMEOUT(view()->position() >= 6.5, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(u"timeLabel"_s)->text().startsWith(u"00:0"_s), kWait);
}

void TestPlayerWindow::historyAndResume()
{
    m_window->play(session({u"long"_s, u"ep2"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    view()->setPaused(true);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"paused"_s, kWait);
    // The seek happens while paused, so the position stays between 14.5 and 20 s until close()
    // writes the record.
    view()->seekTo(15);
    QTRY_VERIFY_WITH_TIMEOUT(view()->position() >= 14.5, kWait);
    m_window->close(); // written on close

    PlayHistory reread(m_data.path());
    QCOMPARE(reread.entries().size(), 1);
    const PlayRecord record = reread.entries().first();
    QCOMPARE(record.title, u"测试片"_s);
    QCOMPARE(record.link, u"http://zy.example/detail/1.html"_s);
    QCOMPARE(record.source, u"资源站一"_s);
    QCOMPARE(record.list, 2);
    QCOMPARE(record.row, 0);
    QCOMPARE(record.label, u"第1集"_s);
    QCOMPARE(record.address, m_server.baseUrl() + u"/long/index.m3u8"_s);
    QVERIFY(record.position >= 14.5 && record.position < 20);
    QVERIFY(qAbs(record.duration - 60) < 0.5);
    QVERIFY(record.time.isValid());

    // Opening it again starts where it stopped.
    m_window->show();
    m_window->play(session({u"long"_s, u"ep2"_s}));
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    QVERIFY2(view()->position() >= 14, qPrintable(QString::number(view()->position())));

    // The next entry is a change of entry: written, and starts from 0.
    m_window->next();
    // The history is reread right after next(), with no wait, so the record is written within the
    // call. The new entry then starts near 0.
    QCOMPARE(PlayHistory(m_data.path()).entries().first().row, 0);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    QVERIFY(view()->position() < 2);
}

void TestPlayerWindow::skipsOpeningAndEnding()
{
    m_window->play(session({u"ep1"_s, u"ep2"_s}));
    // Each spin box stores its value for the title at once, both in the window's history and in
    // the file, which is reread here through a fresh PlayHistory.
    control<QSpinBox>(u"skipIntroBox"_s)->setValue(3);
    control<QSpinBox>(u"skipOutroBox"_s)->setValue(5);
    QCOMPARE(m_history->skips(u"测试片"_s), (SkipMarks{3, 5}));
    QCOMPARE(PlayHistory(m_data.path()).skips(u"测试片"_s), (SkipMarks{3, 5}));

    // Played again: starts at the opening's end, and leaves five seconds
    // before the end for the next entry.
    m_window->play(session({u"ep1"_s, u"ep2"_s}));
    QCOMPARE(control<QSpinBox>(u"skipIntroBox"_s)->value(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    // 2.5 leaves room below the 3-second opening. With 5 s cut from the end of the 10-second clip,
    // the window moves on to entry 1 well before the clip would end.
    QVERIFY(view()->position() >= 2.5);
    QTRY_COMPARE_WITH_TIMEOUT(view()->entryIndex(), 1, kWait);
}

void TestPlayerWindow::resumesAfterTheProgramWasKilled()
{
    const QString historyFile = playhistory::filePath(m_data.path());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs this very test binary in its child mode. ForwardedChannels passes the child's output
    // through.
    child.start(QCoreApplication::applicationFilePath(),
                {u"--play"_s, m_server.baseUrl() + u"/long/index.m3u8"_s, m_data.path()});
    QVERIFY(child.waitForStarted());
    // It writes where it is every ten seconds while playing.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(historyFile), 120'000);
    // The kill leaves the child no chance to write on close, so the only record left is the one
    // written while playing.
    child.kill();
    QVERIFY(child.waitForFinished());

    PlayHistory left(m_data.path());
    QCOMPARE(left.entries().size(), 1);
    const double stoppedAt = left.entries().first().position;
    // It started at 12 s, so a position past the ten seconds from the start
    // that are never resumed.
    QVERIFY2(stoppedAt >= 12 && stoppedAt < 50, qPrintable(QString::number(stoppedAt)));

    PlaySession played = session({u"long"_s});
    // With the link cleared and the title "child", the session matches the one main plays in the
    // child, so the child's record is found and played from.
    played.link.clear(); // the child plays it without a page
    played.title = u"child"_s;
    // A new history rereads the file the child left behind, and a new window plays over it.
    m_history = std::make_unique<PlayHistory>(m_data.path());
    const Expected<MediaEngine *> engine = mediaengineloader::create(nullptr);
    QVERIFY(engine);
    m_window = std::make_unique<PlayerWindow>(engine.value(), m_history.get());
    m_window->show();
    m_window->play(played);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    QVERIFY2(view()->position() >= stoppedAt - 1, qPrintable(QString::number(view()->position())));
}

void TestPlayerWindow::playsFromTheDetailPageAndTheHistory()
{
    // This test plays through the main window's own player, so the fixture's window is not needed.
    m_window.reset();
    // The window's own requests (the notice) go to the sample site; the clips
    // on 127.0.0.1 never go through a proxy.
    TestServer site;
    site.setHandler(samplesite::sampleSiteAnswer);
    QVERIFY(site.listen());
    testproxy::through(site);
    FakeMessageBoxes boxes;
    QTemporaryDir folder;
    QPointer<FrmMain> window = loadedWindow(folder.path());
    QVERIFY(window);
    boxes.shown.clear(); // what the start had to say
    // Fills the title and episode list as a detail page would. Row 1 is current, so actionPlay
    // plays 第2集.
    window->label3()->setText(u"测试片"_s);
    window->list2()->addItem(u"第1集$"_s + m_server.baseUrl() + u"/ep1/index.m3u8"_s);
    window->list2()->addItem(u"第2集$"_s + m_server.baseUrl() + u"/long/index.m3u8"_s);
    window->list2()->setCurrentRow(1);
    window->findChild<QAction *>(u"actionPlay"_s)->trigger();

    auto *player = window->findChild<PlayerWindow *>();
    QVERIFY(player);
    QVERIFY(player->isVisible());
    QCOMPARE(player->windowTitle(), u"测试片 - 第2集"_s);
    QCOMPARE(player->view()->entryIndex(), 1);
    // Ads are stripped by default: the playlist server's address for the entry.
    QCOMPARE(PlaylistServer::shared()->originOf(QUrl(player->view()->address())),
             QUrl(m_server.baseUrl() + u"/long/index.m3u8"_s));
    QTRY_COMPARE_WITH_TIMEOUT(player->view()->state(), u"playing"_s, kWait);
    // The clip's playlist must never reach the sample site, so either the site saw no requests or
    // its last request was for something else.
    QVERIFY(site.requests().isEmpty() || !site.requests().last().path.contains("index.m3u8"));
    player->view()->seekTo(20);
    QTRY_VERIFY_WITH_TIMEOUT(player->view()->position() >= 19.5, kWait);
    player->view()->setPaused(true); // written on pause
    QTRY_COMPARE_WITH_TIMEOUT(player->view()->state(), u"paused"_s, kWait);

    window->findChild<QPushButton *>(u"historyButton"_s)->click();
    auto *history = window->findChild<HistoryWindow *>();
    QVERIFY(history);
    QVERIFY(history->isVisible());
    auto *lines = history->findChild<QListWidget *>(u"historyList"_s);
    QTRY_COMPARE_WITH_TIMEOUT(lines->count(), 1, kWait);
    // Each line shows title, label and position, then ends with the duration of the 60-second
    // clip.
    QVERIFY2(lines->item(0)->text().startsWith(u"测试片 — 第2集 — 00:"_s), qPrintable(lines->item(0)->text()));
    QVERIFY(lines->item(0)->text().endsWith(u" / 01:00"_s));

    // A double-click resumes it, from the list of the page still open.
    player->close();
    const QPoint line = lines->visualItemRect(lines->item(0)).center();
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, line);
    QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, line);
    QVERIFY(player->isVisible());
    QCOMPARE(player->view()->entryIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(player->view()->state(), u"playing"_s, kWait);
    QVERIFY2(player->view()->position() >= 19, qPrintable(QString::number(player->view()->position())));
    player->close();

    // "清空" asks first; No keeps everything.
    auto *clear = history->findChild<QPushButton *>(u"clearHistoryButton"_s);
    // FakeMessageBoxes answers the next question with No, so the line stays.
    boxes.answers = {MsgBox::Answer::No};
    clear->click();
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.last().text, u"清空全部播放记录？"_s);
    QCOMPARE(boxes.shown.last().buttons, MsgBox::Buttons::YesNo);
    QCOMPARE(lines->count(), 1);
    // Removing one line.
    history->findChild<QAction *>(u"actionRemoveHistory"_s)->trigger();
    QCOMPARE(lines->count(), 0);
    QCOMPARE(PlayHistory(folder.path()).entries().size(), 0);
    QCOMPARE(boxes.shown.size(), 1);
    // Yes empties it.
    PlayRecord two;
    two.title = u"别的片"_s;
    two.address = m_server.baseUrl() + u"/ep2/index.m3u8"_s;
    // The record is written straight into the window's history. refresh() is needed before the
    // list shows it.
    QVERIFY(window->playFlows()->builtInPlay()->history().record(two));
    history->refresh();
    QCOMPARE(lines->count(), 1);
    boxes.answers = {MsgBox::Answer::Yes};
    clear->click();
    QCOMPARE(lines->count(), 0);
    QVERIFY(PlayHistory(folder.path()).entries().isEmpty());

    // Deleting the main window also removes the player and history windows it opened.
    // testproxy::none sends later tests' requests straight to their servers again.
    delete window.data();
    testproxy::none();
}

void TestPlayerWindow::stripsTheInsertedAds()
{
    const QString origin = m_server.baseUrl() + u"/spliced/index.m3u8"_s;
    PlaySession played = session({u"spliced"_s});
    played.stripAds = true;
    m_window->play(played);
    // The player is given the playlist server's address for the entry.
    PlaylistServer *server = PlaylistServer::shared();
    // The path starts with the shared playlist server's port and token, so the player fetches the
    // cleaned playlist from that server rather than from the clips server.
    QVERIFY2(view()->address().startsWith(u"http://127.0.0.1:%1/%2/"_s.arg(server->port()).arg(server->token())),
             qPrintable(view()->address()));
    QCOMPARE(server->originOf(QUrl(view()->address())), QUrl(origin));
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    // The status names 3 segments and 3.0 s. adsRemovedSeconds must match the total summed in
    // initTestCase, and the reported duration of 60 s shows the ad is no longer counted.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->status(), u"已去除 3 段插播广告（共 3.0 秒）"_s, kWait);
    QVERIFY2(qAbs(view()->adsRemovedSeconds() - m_adSeconds) < 0.01, qPrintable(QString::number(m_adSeconds)));
    QCOMPARE(view()->property("adsRemovedSeconds").toDouble(), view()->adsRemovedSeconds());
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(view()->duration() - 60) < 0.5, kWait);

    // Where it stopped is kept under the entry's own address.
    view()->setPaused(true);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"paused"_s, kWait);
    view()->seekTo(20);
    QTRY_VERIFY_WITH_TIMEOUT(view()->position() >= 19.5, kWait);
    m_window->close();
    // The history keeps the entry's own address, not the playlist server's. No request for the
    // ad's segments reached the clips server, because the cleaned playlist leaves them out.
    QCOMPARE(PlayHistory(m_data.path()).entries().first().address, origin);
    for (const RecordedRequest &request : m_server.requests())
        QVERIFY2(!request.path.startsWith("/ad/"), request.path.constData());

    // Without stripping: the origin itself, its ad and all, resumed there.
    m_window->show();
    played.stripAds = false;
    m_window->play(played);
    // Without stripping, the player gets the origin address itself, resumes from the record stored
    // under it, and reports no removed ads.
    QCOMPARE(view()->address(), origin);
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    QVERIFY2(view()->position() >= 19, qPrintable(QString::number(view()->position())));
    QCOMPARE(view()->adsRemovedSeconds(), 0.0);
    QVERIFY2(!m_window->status().contains(u"插播广告"_s), qPrintable(m_window->status()));
}

void TestPlayerWindow::aSupersededPlayGetsNoNotice()
{
    const QByteArray path = "/gated/index.m3u8";
    const int before = requestsFor(path);
    // With the gated answers held, each play's playlist request reaches the clips server but gets
    // no reply. Both requests are counted, so the two plays are known to be waiting at the same
    // time.
    m_holdGated = true;
    PlaySession played = session({u"gated"_s});
    played.stripAds = true;
    m_window->play(played);
    const QString first = view()->address();
    QTRY_COMPARE_WITH_TIMEOUT(requestsFor(path), before + 1, kWait);
    // The same entry again is a play of its own, with an address of its own.
    m_window->playRow(0);
    const QString second = view()->address();
    QVERIFY(second != first);
    QTRY_COMPARE_WITH_TIMEOUT(requestsFor(path), before + 2, kWait);

    // The first play's playlist, cleaned and served late.
    m_holdGated = false;
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const std::unique_ptr<QNetworkReply> late(manager.get(QNetworkRequest(QUrl(first))));
    QTRY_VERIFY_WITH_TIMEOUT(late->isFinished(), kWait);
    QCOMPARE(late->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(late->readAll().contains("#EXT-X-ENDLIST"));
    QCOMPARE(view()->address(), second);
    QCOMPARE(view()->adsRemovedSeconds(), 0.0);
    QVERIFY2(!m_window->status().contains(u"插播广告"_s), qPrintable(m_window->status()));

    // The second play's own answer brings its notice.
    m_server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->status(), u"已去除 3 段插播广告（共 3.0 秒）"_s, kWait);
    QVERIFY(qAbs(view()->adsRemovedSeconds() - m_adSeconds) < 0.01);
    m_holdGated = false;
}

void TestPlayerWindow::strippedStreamsKeepTheProxy()
{
    // The test server as an HTTP proxy, the only way to a site that exists
    // nowhere else: the playlist server fetches the playlist through it, the
    // player asks the playlist server directly and the segments through it.
    net::applyProxySetting({net::ProxySetting::Kind::Http, u"127.0.0.1"_s, m_server.port()});
    // The scope guard restores the direct connection even when a failed check leaves the test
    // early.
    const auto direct = qScopeGuard([] { net::applyProxySetting({}); });
    // Clearing the record means the loop below sees only this play's requests. Every one of them
    // must name cdn.example as its host, so each went through the proxy, and one of them must be
    // long's first segment.
    m_server.clearRequests();
    PlaySession played = session({});
    played.entries = {u"第1集$http://cdn.example/spliced/index.m3u8"_s};
    played.stripAds = true;
    m_window->play(played);
    QCOMPARE(PlaylistServer::shared()->originOf(QUrl(view()->address())),
             QUrl(u"http://cdn.example/spliced/index.m3u8"_s));
    QTRY_COMPARE_WITH_TIMEOUT(view()->state(), u"playing"_s, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->status(), u"已去除 3 段插播广告（共 3.0 秒）"_s, kWait);
    bool segmentThroughProxy = false;
    for (const RecordedRequest &request : m_server.requests()) {
        QVERIFY2(request.host == u"cdn.example"_s, request.target.constData());
        segmentThroughProxy = segmentThroughProxy || request.path == "/long/seg0.ts";
    }
    QVERIFY(segmentThroughProxy);
}

// With "--play <address> <data folder>" this program is the player that the
// test above kills mid-play.
int main(int argc, char **argv)
{
    // With exactly four arguments and --play, the program becomes the child player: argument 2 is
    // the address, argument 3 the data folder, and play starts at 12 s. It returns 2 when no
    // engine can be created, and otherwise runs until it is killed. Any other arguments run the
    // tests, passing argc and argv to QTest.
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == u"--play"_s) {
        mediaengineloader::setModuleFile(QString::fromUtf8(MORLAVI_MPV_MODULE));
        PlayHistory history(arguments.at(3));
        const Expected<MediaEngine *> engine = mediaengineloader::create(nullptr);
        if (!engine)
            return 2;
        PlayerWindow window(engine.value(), &history);
        window.show();
        PlaySession played;
        played.title = u"child"_s;
        played.entries = {u"第1集$"_s + arguments.at(2)};
        played.start = 12;
        window.play(played);
        return app.exec();
    }
    TestPlayerWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_playerwindow.moc"
