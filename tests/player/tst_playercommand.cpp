/*
 * Tests the pure helpers of playercommand with table-driven Qt tests: which addresses are
 * accepted, how an argument template becomes a list holding the address, which known players are
 * found in given folders, and how a program setting becomes a full path. Each *_data function
 * fills a table whose rows Qt feeds, one at a time, to the test of the same name through QFETCH.
 * The player tests write small shell scripts into a QTemporaryDir and pass that folder as the only
 * search path, so results do not depend on what the machine has installed.
 */
#include "player/playercommand.h"

#include "filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPlayerCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkAddress_data();
    void checkAddress();
    void buildArguments_data();
    void buildArguments();
    void findKnownPlayers_data();
    void findKnownPlayers();
    void resolveProgram();
};

void TestPlayerCommand::checkAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("http") << u"http://v.example/1/index.m3u8"_s << true;
    QTest::newRow("https with port and query") << u"https://v.example:8443/a.m3u8?t=1&s=2"_s << true;
    // The scheme is matched without regard to case, and non-ASCII path characters are accepted as
    // they stand.
    QTest::newRow("upper-case scheme") << u"HTTPS://v.example/a"_s << true;
    QTest::newRow("chinese path") << u"http://v.example/第1集.m3u8"_s << true;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("data") << u"data:text/html,x"_s << false;
    QTest::newRow("rtmp") << u"rtmp://v.example/live"_s << false;
    QTest::newRow("relative") << u"/play/1.m3u8"_s << false;
    // Refused rows cover other schemes, relative or scheme-less forms, and a scheme with no host.
    QTest::newRow("no scheme") << u"//v.example/a.m3u8"_s << false;
    QTest::newRow("scheme only") << u"http:"_s << false;
    QTest::newRow("no host") << u"http:///x"_s << false;
    // Any whitespace or control character anywhere in the address refuses it, including the
    // full-width space and an embedded NUL.
    QTest::newRow("space") << u"http://v.example/a b"_s << false;
    QTest::newRow("line feed") << u"http://v.example/a\nb"_s << false;
    QTest::newRow("carriage return") << u"http://v.example/a\rb"_s << false;
    QTest::newRow("tab") << u"http://v.example/a\tb"_s << false;
    QTest::newRow("ideographic space") << u"http://v.example/a\u3000b"_s << false;
    // The NUL is appended as a QChar so the row really holds it between "a" and "b".
    QTest::newRow("NUL") << (u"http://v.example/a"_s + QChar(u'\0') + u"b"_s) << false;
    QTest::newRow("empty") << QString() << false;
}

void TestPlayerCommand::checkAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);

    const Expected<QString> checked = playercommand::checkAddress(address);
    QCOMPARE(bool(checked), accepted);
    // A refusal must carry a non-empty reason, because the launcher shows that reason to the user.
    if (accepted)
        QCOMPARE(checked.value(), address); // handed over exactly as written
    else
        QVERIFY(!checked.error().reason.isEmpty());
}

void TestPlayerCommand::buildArguments_data()
{
    QTest::addColumn<QString>("argumentTemplate");
    QTest::addColumn<QStringList>("expected");

    // Every row expects this same address, which the test passes as the value for the placeholder.
    const QString u = u"http://v.example/a.m3u8"_s;
    QTest::newRow("placeholder") << u"{url}"_s << QStringList{u};
    // Runs of spaces separate arguments without producing empty ones.
    QTest::newRow("options") << u"--fs  --ontop {url}"_s << QStringList{u"--fs"_s, u"--ontop"_s, u};
    QTest::newRow("quoted") << u"--title \"a b\" {url}"_s << QStringList{u"--title"_s, u"a b"_s, u};
    QTest::newRow("in an argument") << u"--x={url}"_s << QStringList{u"--x="_s + u};
    QTest::newRow("twice") << u"{url} {url}"_s << QStringList{u, u};
    // With no placeholder, the address is appended as the last argument, so an empty template
    // yields the address alone.
    QTest::newRow("without placeholder") << u"--fs"_s << QStringList{u"--fs"_s, u};
    QTest::newRow("empty") << QString() << QStringList{u};
    // The quotes are removed, and the placeholder still becomes exactly one argument.
    QTest::newRow("quoted placeholder keeps one argument") << u"\"{url}\""_s << QStringList{u};
}

void TestPlayerCommand::buildArguments()
{
    QFETCH(QString, argumentTemplate);
    QFETCH(QStringList, expected);
    QCOMPARE(playercommand::buildArguments(argumentTemplate, u"http://v.example/a.m3u8"_s), expected);
}

void TestPlayerCommand::findKnownPlayers_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("executables");

    // The expected order is mpv, VLC, Celluloid, PotPlayer whatever the order of installation, as
    // the second row shows.
    QTest::newRow("none") << QStringList() << QStringList() << QStringList();
    QTest::newRow("all four, listed in order") << QStringList{u"potplayer"_s, u"celluloid"_s, u"vlc"_s, u"mpv"_s}
                                               << QStringList{u"mpv"_s, u"VLC"_s, u"Celluloid"_s, u"PotPlayer"_s}
                                               << QStringList{u"mpv"_s, u"vlc"_s, u"celluloid"_s, u"potplayer"_s};
    // Alternative executable names are reported under the player's display name, with the
    // executable field keeping the real file name.
    QTest::newRow("other executable names")
        << QStringList{u"gnome-mpv"_s, u"PotPlayerMini64"_s} << QStringList{u"Celluloid"_s, u"PotPlayer"_s}
        << QStringList{u"gnome-mpv"_s, u"PotPlayerMini64"_s};
    // A leading '!' marks a file that is written but left without execute permission, so it must
    // not be reported.
    QTest::newRow("a plain file is no player") << QStringList{u"!mpv"_s} << QStringList() << QStringList();
}

void TestPlayerCommand::findKnownPlayers()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, names);
    QFETCH(QStringList, executables);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name is taken by value so the '!' marker can be stripped before the file is created.
    for (QString name : installed) {
        const bool executable = !name.startsWith(u'!');
        name.remove(u'!');
        QVERIFY(testfiles::writeBytes(dir.filePath(name), "#!/bin/sh\n"));
        // Only the execute bit separates a player from a plain file; both hold the same script
        // line.
        if (executable)
            QVERIFY(QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::ExeOwner));
        else
            QVERIFY(QFile::setPermissions(dir.filePath(name), QFile::ReadOwner));
    }
    const QList<playercommand::FoundPlayer> found = playercommand::findKnownPlayers({dir.path()});
    QStringList foundNames;
    QStringList foundExecutables;
    for (const playercommand::FoundPlayer &player : found) {
        foundNames << player.name;
        foundExecutables << player.executable;
        // fullPath must be the search folder joined with the executable name, not the display
        // name.
        QCOMPARE(player.fullPath, dir.filePath(player.executable));
    }
    QCOMPARE(foundNames, names);
    QCOMPARE(foundExecutables, executables);
}

void TestPlayerCommand::resolveProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mpv = dir.filePath(u"mpv"_s);
    QVERIFY(testfiles::writeBytes(mpv, "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(mpv, QFile::ReadOwner | QFile::ExeOwner));

    QCOMPARE(playercommand::resolveProgram(u"mpv"_s, {dir.path()}).value(), mpv);
    // Spaces around a program name are trimmed before the search.
    QCOMPARE(playercommand::resolveProgram(u" mpv "_s, {dir.path()}).value(), mpv);
    // A full path resolves to itself and needs no search folders.
    QCOMPARE(playercommand::resolveProgram(mpv).value(), mpv);
    QCOMPARE(playercommand::resolveProgram(u"vlc"_s, {dir.path()}).error().reason, u"找不到播放器“vlc”"_s);
    // An empty program gets its own message, distinct from the not-found one for a name.
    QCOMPARE(playercommand::resolveProgram(QString()).error().reason, u"没有设置播放器"_s);

    // buildCommand combines resolveProgram and buildArguments: "mpv" resolves through the folder,
    // and "--fs {url}" becomes two arguments.
    const Expected<playercommand::Command> command =
        playercommand::buildCommand({u"mpv"_s, u"--fs {url}"_s}, u"http://v.example/a"_s, {dir.path()});
    QVERIFY(command);
    QCOMPARE(command.value().program, mpv);
    QCOMPARE(command.value().arguments, (QStringList{u"--fs"_s, u"http://v.example/a"_s}));
}

// No application object is created, since none of these helpers start processes or need an event
// loop.
QTEST_APPLESS_MAIN(TestPlayerCommand)
#include "tst_playercommand.moc"
