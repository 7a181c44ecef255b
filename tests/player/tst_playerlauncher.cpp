/*
 * Runs PlayerLauncher against real processes: the player is a FakePlayer script in a fresh
 * temporary folder, and each test reads back the arguments, playlist file or environment the
 * script saw. Entries have the form title$address; the launcher checks the address, builds the
 * argument list from the template, and either starts the program or, with no program set, hands a
 * QUrl to the handler passed to its constructor. Because the player starts asynchronously, tests
 * wait with QTRY_* until the script's output file appears. init rebuilds the folder and script
 * before every test, so no output survives from one test to the next.
 */
#include "player/playerlauncher.h"

#include "fakeplayer.h"
#include "filebytes.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestPlayerLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt calls this before every test function and every data row.
    void init();

    void argumentList_data();
    void argumentList();
    void playFromHere_data();
    void playFromHere();
    void playlistRemovedWithLauncher();
    void refusedAddresses_data();
    void refusedAddresses();
    void missingPlayer_data();
    void missingPlayer();
    void defaultHandler_data();
    void defaultHandler();
    void openInBrowser_data();
    void openInBrowser();
    void playAddress();
    void loopbackBypassesProxy();

private:
    // Replacing these pointers in init deletes the previous folder along with its script and
    // args.txt.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePlayer> m_player;
};

void TestPlayerLauncher::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The script records its arguments in args.txt in the same folder, which is why each test
    // needs a folder of its own.
    m_player = std::make_unique<FakePlayer>(m_dir->path(), u"fakeplayer"_s);
    // isReady is false if the script could not be written or made executable, and then every later
    // check would be meaningless.
    QVERIFY(m_player->isReady());
}

void TestPlayerLauncher::argumentList_data()
{
    // byName selects between the bare name "fakeplayer", found through the launcher's search
    // folders, and the script's full path.
    QTest::addColumn<bool>("byName");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("expected");

    const QString a = u"http://v.example/1/index.m3u8"_s;
    // The title before the first $ is dropped; only the address reaches the player.
    QTest::newRow("default template") << false << u"{url}"_s << (u"第1集$"_s + a) << QStringList{a};
    QTest::newRow("found on the path") << true << u"{url}"_s << (u"第1集$"_s + a) << QStringList{a};
    QTest::newRow("options before") << false << u"--fs --volume=50 {url}"_s << (u"第1集$"_s + a)
                                    << QStringList{u"--fs"_s, u"--volume=50"_s, a};
    QTest::newRow("quoted argument") << false << u"--title=\"我的 影片\" {url}"_s << (u"x$"_s + a)
                                     << QStringList{u"--title=我的 影片"_s, a};
    QTest::newRow("placeholder inside an argument")
        << false << u"--playlist-start={url}#x"_s << (u"x$"_s + a) << QStringList{u"--playlist-start="_s + a + u"#x"_s};
    QTest::newRow("no placeholder: address appended")
        << false << u"--no-video"_s << (u"x$"_s + a) << QStringList{u"--no-video"_s, a};
    QTest::newRow("empty template") << false << QString() << (u"x$"_s + a) << QStringList{a};
    // A second $ ends the address: "x$" + a + "$more" gives a alone.
    QTest::newRow("second $ ends the address") << false << u"{url}"_s << (u"x$"_s + a + u"$more"_s) << QStringList{a};
    QTest::newRow("https, shell characters stay plain")
        << false << u"{url}"_s << u"x$https://v.example/a;b&c=$(id)`x`"_s << QStringList{u"https://v.example/a;b&c="_s};
    // With no second $, the characters ;, &, backquotes, | and > stay inside one argument exactly
    // as written.
    QTest::newRow("shell characters in the query") << false << u"{url}"_s << u"x$https://v.example/a;rm&c=`id`|x>y"_s
                                                   << QStringList{u"https://v.example/a;rm&c=`id`|x>y"_s};
}

// The player gets exactly the argument list of its template, whatever the
// address holds: no shell ever sees it.
void TestPlayerLauncher::argumentList()
{
    QFETCH(bool, byName);
    QFETCH(QString, arguments);
    QFETCH(QString, entry);
    QFETCH(QStringList, expected);

    // The empty first argument means no default handler; the second lists the folders searched for
    // a bare program name.
    PlayerLauncher launcher({}, {m_dir->path()});
    const PlayerSettings settings{byName ? u"fakeplayer"_s : m_player->path(), arguments};
    const Expected<void> started = launcher.play(settings, entry);
    // error() is read only when play failed, so the message is built only in that case.
    QVERIFY2(started, qPrintable(started ? QString() : started.error().reason));
    // args.txt is created by a rename, so once it exists it holds the whole list; the long timeout
    // covers slow process start-up.
    QTRY_VERIFY_WITH_TIMEOUT(m_player->hasRun(), 20000);
    QCOMPARE(m_player->arguments(), expected);
}

void TestPlayerLauncher::playFromHere_data()
{
    QTest::addColumn<qsizetype>("chosen");
    QTest::addColumn<QByteArray>("expected");

    // Index 1 starts at 第2集; 第3集 (no address) and both 第5集 entries (javascript and file) are
    // skipped, leaving entries 2, 4 and 6.
    QTest::newRow("from the second entry")
        << qsizetype(1)
        << "#EXTM3U\n#EXTINF:-1,第2集\nhttp://v.example/2.m3u8\n#EXTINF:-1,第4集\nhttps://v.example/4.m3u8\n"
           "#EXTINF:-1,第6集\nhttp://v.example/6.m3u8\n"_ba;
    // Index 6 is the last entry, so the playlist has only its own line pair.
    QTest::newRow("the last entry alone") << qsizetype(6) << "#EXTM3U\n#EXTINF:-1,第6集\nhttp://v.example/6.m3u8\n"_ba;
    QTest::newRow("from the first")
        << qsizetype(0)
        << "#EXTM3U\n#EXTINF:-1,第1集\nhttp://v.example/1.m3u8\n#EXTINF:-1,第2集\nhttp://v.example/2.m3u8\n"
           "#EXTINF:-1,第4集\nhttps://v.example/4.m3u8\n#EXTINF:-1,第6集\nhttp://v.example/6.m3u8\n"_ba;
}

// "Play from here" hands the player one extended M3U of the chosen entry and
// every later one that can be played.
void TestPlayerLauncher::playFromHere()
{
    QFETCH(qsizetype, chosen);
    QFETCH(QByteArray, expected);

    // Indices count every entry, playable or not, so the chosen index refers to this list as
    // given.
    const QStringList entries{
        u"第1集$http://v.example/1.m3u8"_s,
        u"第2集$http://v.example/2.m3u8"_s,
        u"第3集"_s, // no address
        u"第4集$https://v.example/4.m3u8"_s,
        u"第5集$javascript:alert(1)"_s,
        u"第5集$file:///etc/passwd"_s,
        u"第6集$http://v.example/6.m3u8"_s,
    };
    // No search folders are needed, since the player is given by full path.
    PlayerLauncher launcher;
    const Expected<void> started = launcher.playFromHere({m_player->path(), u"--fs {url}"_s}, entries, chosen);
    QVERIFY2(started, qPrintable(started ? QString() : started.error().reason));
    QTRY_VERIFY_WITH_TIMEOUT(m_player->hasRun(), 20000);

    const QStringList arguments = m_player->arguments();
    // "{url}" is filled with the playlist's path, so "--fs {url}" gives exactly two arguments.
    QCOMPARE(arguments.size(), 2);
    QCOMPARE(arguments.at(0), u"--fs"_s);
    QCOMPARE(arguments.at(1), launcher.lastPlaylistPath());
    QVERIFY(arguments.at(1).endsWith(u".m3u8"_s));
    // Each playable entry becomes an "#EXTINF:-1,title" line followed by its address, under one
    // "#EXTM3U" header.
    QCOMPARE(testfiles::readBytes(arguments.at(1)), expected);
}

void TestPlayerLauncher::playlistRemovedWithLauncher()
{
    const QStringList entries{u"a$http://v.example/1"_s, u"b$http://v.example/2"_s};
    QString first;
    QString second;
    {
        PlayerLauncher launcher;
        // Each call writes a new playlist file, so the two paths must differ.
        QVERIFY(launcher.playFromHere({m_player->path(), u"{url}"_s}, entries, 0));
        first = launcher.lastPlaylistPath();
        QVERIFY(launcher.playFromHere({m_player->path(), u"{url}"_s}, entries, 1));
        second = launcher.lastPlaylistPath();
        QVERIFY(first != second);
        // Both stay while the program runs: the first player may still read its list.
        QVERIFY(QFileInfo::exists(first));
        QVERIFY(QFileInfo::exists(second));
    }
    // The launcher's destructor has run at the end of the block above, and it removes every
    // playlist it wrote.
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(second));
}

void TestPlayerLauncher::refusedAddresses_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("reason");

    QTest::newRow("file") << u"x$file:///etc/passwd"_s << u"只能播放 http 或 https 地址：file:///etc/passwd"_s;
    QTest::newRow("javascript") << u"x$javascript:alert(1)"_s << u"只能播放 http 或 https 地址：javascript:alert(1)"_s;
    QTest::newRow("ftp") << u"x$ftp://v.example/a"_s << u"只能播放 http 或 https 地址：ftp://v.example/a"_s;
    QTest::newRow("no host") << u"x$http:///a.m3u8"_s << u"只能播放 http 或 https 地址：http:///a.m3u8"_s;
    QTest::newRow("no scheme") << u"x$v.example/a.m3u8"_s << u"只能播放 http 或 https 地址：v.example/a.m3u8"_s;
    // An address that looks like a player option is refused because it has no http or https
    // scheme.
    QTest::newRow("option-like") << u"x$--script=/tmp/x"_s << u"只能播放 http 或 https 地址：--script=/tmp/x"_s;
    QTest::newRow("space") << u"x$http://v.example/a b.m3u8"_s
                           << u"地址中含有空白或控制字符，不能播放：http://v.example/a b.m3u8"_s;
    // Whitespace and control characters are shown as spaces in the message: "a\n--script=/tmp/x"
    // appears as "a --script=/tmp/x".
    QTest::newRow("newline") << u"x$http://v.example/a\n--script=/tmp/x"_s
                             << u"地址中含有空白或控制字符，不能播放：http://v.example/a --script=/tmp/x"_s;
    QTest::newRow("carriage return") << u"x$http://v.example/a\r"_s
                                     << u"地址中含有空白或控制字符，不能播放：http://v.example/a "_s;
    QTest::newRow("tab") << u"x$http://v.example/\ta"_s << u"地址中含有空白或控制字符，不能播放：http://v.example/ a"_s;
    QTest::newRow("leading space") << u"x$ http://v.example/a"_s
                                   << u"地址中含有空白或控制字符，不能播放： http://v.example/a"_s;
    // An empty address after the $ and an entry with no $ give the same message.
    QTest::newRow("empty address") << u"x$"_s << u"这一项没有可播放的地址"_s;
    QTest::newRow("no $") << u"第1集"_s << u"这一项没有可播放的地址"_s;
}

// Only http and https addresses reach a player; nothing is started otherwise,
// neither for one entry nor as the first entry of a playlist.
void TestPlayerLauncher::refusedAddresses()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);

    int handled = 0;
    // The handler counts calls; since it would succeed, any call at all shows an address got past
    // the checks.
    PlayerLauncher launcher([&handled](const QUrl &) { return ++handled > 0; });
    // The second settings value has no program, so the default-handler path is checked as well as
    // the program path.
    for (const PlayerSettings &settings : {PlayerSettings{m_player->path(), u"{url}"_s}, PlayerSettings{}}) {
        const Expected<void> played = launcher.play(settings, entry);
        QVERIFY(!played);
        QCOMPARE(played.error().reason, reason);
        // The refused entry is the chosen one, so the call fails with its reason even though the
        // next entry could be played.
        const Expected<void> fromHere = launcher.playFromHere(settings, {entry, u"b$http://v.example/2"_s}, 0);
        QVERIFY(!fromHere);
        QCOMPARE(fromHere.error().reason, reason);
    }
    // No playlist was written for any of the refused calls.
    QVERIFY(launcher.lastPlaylistPath().isEmpty());
    QCOMPARE(handled, 0);
    // The pause gives a wrongly started player time to write args.txt before its absence is
    // checked.
    QTest::qWait(200);
    QVERIFY(!m_player->hasRun());
}

void TestPlayerLauncher::missingPlayer_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("reason");

    QTest::newRow("name not on the path") << u"morlavi-no-such-player"_s << u"找不到播放器“morlavi-no-such-player”"_s;
    QTest::newRow("missing full path") << u"DIR/gone/mpv"_s << u"找不到播放器“DIR/gone/mpv”"_s;
    QTest::newRow("not executable") << u"DIR/plain"_s << u"播放器“DIR/plain”不是可执行的程序"_s;
    QTest::newRow("a folder") << u"DIR"_s << u"播放器“DIR”不是可执行的程序"_s;
    QTest::newRow("fails to start") << u"DIR/broken"_s << u"无法启动播放器“DIR/broken”"_s;
}

// A missing player or one that cannot start gives a message naming it.
void TestPlayerLauncher::missingPlayer()
{
    QFETCH(QString, program);
    QFETCH(QString, reason);
    // DIR in both columns stands for the temporary folder, whose path is known only at run time.
    program.replace(u"DIR"_s, m_dir->path());
    reason.replace(u"DIR"_s, m_dir->path());

    // plain gets no execute permission, so it exists but cannot be run.
    QVERIFY(testfiles::writeBytes(m_dir->path() + u"/plain"_s, "#!/bin/sh\n"));
    // Executable, but its interpreter does not exist: exec fails.
    const QString broken = m_dir->path() + u"/broken"_s;
    QVERIFY(testfiles::writeBytes(broken, "#!/morlavi/no/such/interpreter\n"));
    QVERIFY(QFile::setPermissions(broken, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The search folder lets the bare-name row fail by not being found rather than by some program
    // on the machine's path.
    PlayerLauncher launcher({}, {m_dir->path()});
    const Expected<void> played = launcher.play({program, u"{url}"_s}, u"x$http://v.example/1.m3u8"_s);
    QVERIFY(!played);
    QCOMPARE(played.error().reason, reason);
    // playFromHere must check the program as play does and report the same message.
    const Expected<void> fromHere = launcher.playFromHere({program, u"{url}"_s}, {u"x$http://v.example/1.m3u8"_s}, 0);
    QVERIFY(!fromHere);
    QCOMPARE(fromHere.error().reason, reason);
}

void TestPlayerLauncher::defaultHandler_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("program");

    QTest::newRow("opened") << true << QString();
    // A program of only spaces counts as no program, so the address also goes to the handler.
    QTest::newRow("blank program") << true << u"  "_s;
    QTest::newRow("handler fails") << false << QString();
}

// With no program set, the address (or the playlist file) goes to the
// system's default handler that the window supplies.
void TestPlayerLauncher::defaultHandler()
{
    QFETCH(bool, answer);
    QFETCH(QString, program);

    QList<QUrl> opened;
    // The handler records each URL it receives and returns the row's answer as success or failure.
    PlayerLauncher launcher([&](const QUrl &url) {
        opened.append(url);
        return answer;
    });
    const PlayerSettings settings{program, u"{url}"_s};
    const Expected<void> played = launcher.play(settings, u"x$https://v.example/1.m3u8?a=1"_s);
    const Expected<void> fromHere =
        launcher.playFromHere(settings, {u"x$https://v.example/1.m3u8"_s, u"y$http://v.example/2.m3u8"_s}, 1);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0), QUrl(u"https://v.example/1.m3u8?a=1"_s));
    // The handler receives the playlist as a local-file URL, not the entries' addresses.
    QCOMPARE(opened.at(1), QUrl::fromLocalFile(launcher.lastPlaylistPath()));
    // The playlist is written before the handler is called, so it exists whether or not the
    // handler succeeds.
    QCOMPARE(testfiles::readBytes(launcher.lastPlaylistPath()), "#EXTM3U\n#EXTINF:-1,y\nhttp://v.example/2.m3u8\n"_ba);
    QCOMPARE(bool(played), answer);
    QCOMPARE(bool(fromHere), answer);
    if (!answer)
        QCOMPARE(played.error().reason, u"无法用系统默认程序打开：https://v.example/1.m3u8?a=1"_s);

    // Without a handler and without a program there is nothing to open the address with, so play
    // fails.
    PlayerLauncher without;
    const Expected<void> none = without.play(settings, u"x$https://v.example/1.m3u8"_s);
    QVERIFY(!none);
}

void TestPlayerLauncher::openInBrowser_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("reason");

    QTest::newRow("http") << u"第1集$http://v.example/play/1.html"_s << QString();
    QTest::newRow("https") << u"第1集$https://v.example/play/1.html"_s << QString();
    QTest::newRow("file") << u"x$file:///etc/passwd"_s << u"只能打开 http 或 https 地址：file:///etc/passwd"_s;
    QTest::newRow("javascript") << u"x$javascript:alert(1)"_s << u"只能打开 http 或 https 地址：javascript:alert(1)"_s;
    QTest::newRow("space") << u"x$http://v.example/a b"_s
                           << u"地址中含有空白或控制字符，不能打开：http://v.example/a b"_s;
    // Both the scheme and whitespace checks are used here too, but the messages have their own
    // wording, distinct from play's.
    QTest::newRow("no address") << u"x"_s << u"这一项没有可打开的地址"_s;
}

void TestPlayerLauncher::openInBrowser()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);

    QList<QUrl> opened;
    PlayerLauncher launcher([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    const Expected<void> result = launcher.openInBrowser(entry);
    if (reason.isEmpty()) {
        QVERIFY(result);
        // The handler receives exactly the text after the first $, parsed as a QUrl.
        QCOMPARE(opened, QList<QUrl>{QUrl(entry.sliced(entry.indexOf(u'$') + 1))});
    } else {
        QVERIFY(!result);
        QCOMPARE(result.error().reason, reason);
        QVERIFY(opened.isEmpty());
    }
}

// The address the player gets goes through the launcher's seam, for one
// entry and for each entry of a temporary playlist; the settings reach it.
void TestPlayerLauncher::playAddress()
{
    PlayerLauncher launcher;
    launcher.setPlayAddress([](const QString &address, const PlayerSettings &settings) {
        return settings.stripAds ? u"http://127.0.0.1:9/t/"_s + address.sliced(8) : address;
    });
    // Built with two values, stripAds keeps its default, which must be on for the mapped address
    // to appear.
    const PlayerSettings player{m_player->path(), u"{url}"_s};
    QVERIFY(launcher.play(player, u"第1集$https://v.example/1.m3u8"_s));
    QTRY_VERIFY(m_player->hasRun());
    QCOMPARE(m_player->arguments(), QStringList{u"http://127.0.0.1:9/t/v.example/1.m3u8"_s});

    // Removing args.txt makes hasRun false again, so the next wait sees only the new run.
    QVERIFY(QFile::remove(m_player->argsPath()));
    QVERIFY(
        launcher.playFromHere(player, {u"第1集$https://v.example/1.m3u8"_s, u"第2集$https://v.example/2.m3u8$x"_s}, 0));
    QTRY_VERIFY(m_player->hasRun());
    QCOMPARE(testfiles::readBytes(launcher.lastPlaylistPath()),
             "#EXTM3U\n#EXTINF:-1,第1集\nhttp://127.0.0.1:9/t/v.example/1.m3u8\n"
             "#EXTINF:-1,第2集\nhttp://127.0.0.1:9/t/v.example/2.m3u8\n"_ba);

    QVERIFY(QFile::remove(m_player->argsPath()));
    // With stripAds false the lambda returns the address unchanged, showing the settings reach the
    // mapping.
    QVERIFY(launcher.play({m_player->path(), u"{url}"_s, false}, u"第1集$https://v.example/1.m3u8"_s));
    QTRY_VERIFY(m_player->hasRun());
    QCOMPARE(m_player->arguments(), QStringList{u"https://v.example/1.m3u8"_s});
}

// A player started with a proxy in its environment still asks 127.0.0.1
// (the playlist server) directly.
void TestPlayerLauncher::loopbackBypassesProxy()
{
    const QString script = m_dir->filePath(u"envplayer"_s);
    const QString out = m_dir->filePath(u"env.txt"_s);
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script writes the lower- and upper-case no_proxy values, separated by "|", and renames
    // its output into place so it appears whole.
    file.write("#!/bin/sh\nprintf '%s|%s' \"$no_proxy\" \"$NO_PROXY\" > \"" + out.toUtf8() + ".part\"\nmv \""
               + out.toUtf8() + ".part\" \"" + out.toUtf8() + "\"\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Both variables are saved so the process environment can be put back after the launch.
    const QByteArray oldNoProxy = qgetenv("no_proxy"), oldUpper = qgetenv("NO_PROXY");
    qputenv("no_proxy", "localhost");
    qunsetenv("NO_PROXY");
    PlayerLauncher launcher;
    const Expected<void> started = launcher.play({script, u"{url}"_s}, u"第1集$https://v.example/1.m3u8"_s);
    // The environment is put back straight after play, before any check that could end the test
    // early.
    qputenv("no_proxy", oldNoProxy);
    if (!oldUpper.isEmpty())
        qputenv("NO_PROXY", oldUpper);
    QVERIFY(started);
    QTRY_VERIFY(QFile::exists(out));
    QCOMPARE(testfiles::readBytes(out), "localhost,127.0.0.1|127.0.0.1"_ba);
}

// A core application is created, because the started processes and the QTRY waits need its event
// loop.
QTEST_GUILESS_MAIN(TestPlayerLauncher)
#include "tst_playerlauncher.moc"
