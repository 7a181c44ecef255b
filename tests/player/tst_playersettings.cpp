/*
 * Tests reading and writing morlavi.ini: playersettings::load, save and read turn the [player] and
 * [play] sections into a PlayerSettings, and AppSettings is the general section and key store
 * beneath them. Each test gets its own temporary folder from init; files are written byte for byte
 * with writeBytes and compared back with readBytes, so tests can see that loading never alters the
 * file. Broken files yield defaults plus a one-line notice, and failed saves yield an Expected
 * error whose reason starts with a fixed prefix.
 */
#include "player/appsettings.h"
#include "player/playersettings.h"

#include "filebytes.h"
#include "readonlyguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

using testfiles::readBytes;
using testfiles::writeBytes;

class TestPlayerSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void noFileGivesDefaults();
    void handWritten_data();
    void handWritten();
    void damaged_data();
    void damaged();
    void roundTrip_data();
    void roundTrip();
    void keepsOtherSections();
    void stripAds_data();
    void stripAds();
    void typedValues();
    void saveFailures_data();
    void saveFailures();

private:
    // The settings file always sits in the test's folder; noFileGivesDefaults checks that it is
    // named morlavi.ini.
    QString ini() const { return AppSettings::filePath(m_dir->path()); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPlayerSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Runs after every test function and gives the owner full rights on the folder again, so
// QTemporaryDir can delete it after saveFailures made it read-only.
void TestPlayerSettings::cleanup()
{
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestPlayerSettings::noFileGivesDefaults()
{
    QCOMPARE(ini(), m_dir->path() + u"/morlavi.ini"_s);
    const playersettings::Loaded loaded = playersettings::load(ini());
    QCOMPARE(loaded.player, PlayerSettings{});
    QCOMPARE(loaded.player.program, QString());
    // Without a file, the argument template is "{url}" and the program is empty, which means the
    // default handler.
    QCOMPARE(loaded.player.arguments, u"{url}"_s);
    QVERIFY(loaded.player.usesDefaultHandler());
    QVERIFY(loaded.notice.isEmpty());
    QVERIFY(!QFile::exists(ini())); // reading writes nothing
}

void TestPlayerSettings::handWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("arguments");

    QTest::newRow("the documented form") << "[player]\nprogram=mpv\narguments={url}\n"_ba << u"mpv"_s << u"{url}"_s;
    // Spaces around keys and values and CR LF line ends are dropped.
    QTest::newRow("CR LF and spaces") << "[player]\r\nprogram = vlc \r\narguments = --fullscreen {url}\r\n"_ba
                                      << u"vlc"_s << u"--fullscreen {url}"_s;
    QTest::newRow("full path") << "[player]\nprogram=/opt/mpv/bin/mpv\narguments=--fs {url}\n"_ba
                               << u"/opt/mpv/bin/mpv"_s << u"--fs {url}"_s;
    QTest::newRow("empty program: default handler")
        << "[player]\nprogram=\narguments={url}\n"_ba << QString() << u"{url}"_s;
    // A missing arguments key falls back to "{url}".
    QTest::newRow("no arguments key") << "[player]\nprogram=celluloid\n"_ba << u"celluloid"_s << u"{url}"_s;
    // A quoted value loses its outer quotes and the backslash before each inner quote, while the
    // comma stays part of the value.
    QTest::newRow("quoted value") << "[player]\nprogram=mpv\narguments=\"--title=\\\"My Film\\\" --opt=a,b {url}\"\n"_ba
                                  << u"mpv"_s << u"--title=\"My Film\" --opt=a,b {url}"_s;
    QTest::newRow("other sections and comments")
        << "; my settings\n[proxy]\nhost=127.0.0.1\n\n[player]\nprogram=mpv\narguments=--no-video {url}\n"_ba
        << u"mpv"_s << u"--no-video {url}"_s;
    QTest::newRow("chinese path") << "[player]\nprogram=/home/用户/播放器\n"_ba << u"/home/用户/播放器"_s << u"{url}"_s;
    // A UTF-8 byte-order mark before the first section is skipped.
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF[player]\nprogram=mpv\n"_ba << u"mpv"_s << u"{url}"_s;
}

// A file written by hand in the documented form is used as written.
void TestPlayerSettings::handWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, program);
    QFETCH(QString, arguments);

    QVERIFY(writeBytes(ini(), file));
    const playersettings::Loaded loaded = playersettings::load(ini());
    QCOMPARE(loaded.player.program, program);
    QCOMPARE(loaded.player.arguments, arguments);
    QVERIFY2(loaded.notice.isEmpty(), qPrintable(loaded.notice));
    // Loading must leave the file byte for byte as the user wrote it.
    QCOMPARE(readBytes(ini()), file);
}

void TestPlayerSettings::damaged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("broken section header") << u"file"_s << "[player\nprogram=vlc\narguments=--fs {url}\n"_ba;
    QTest::newRow("not UTF-8") << u"file"_s << "[player]\nprogram=\xff\xfe\xfd\narguments=--fs {url}\n"_ba;
    // The length is given explicitly so the leading NUL bytes are kept; a plain char pointer would
    // stop at the first one.
    QTest::newRow("binary") << u"file"_s << QByteArray("\x00\x01[player]\nprogram=vlc\x80\n", 20);
    // A folder where the file should be is treated like a damaged file.
    QTest::newRow("a folder") << u"folder"_s << QByteArray();
}

// A damaged file gives the defaults and one line for the user.
void TestPlayerSettings::damaged()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, file);

    if (kind == u"folder")
        QVERIFY(QDir().mkdir(ini()));
    else
        QVERIFY(writeBytes(ini(), file));
    const playersettings::Loaded loaded = playersettings::load(ini());
    QCOMPARE(loaded.player, PlayerSettings{});
    QVERIFY(!loaded.notice.isEmpty());
    QVERIFY2(loaded.notice.startsWith(u"设置文件 morlavi.ini 已损坏"_s), qPrintable(loaded.notice));
    QVERIFY(loaded.notice.endsWith(u"已改用默认设置。"_s));
    // The notice must be a single line, with a fixed opening and closing.
    QVERIFY(!loaded.notice.contains(u'\n'));
    if (kind == u"file")
        QCOMPARE(readBytes(ini()), file); // reading never mends the file behind the user's back
}

void TestPlayerSettings::roundTrip_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("arguments");

    QTest::newRow("plain") << u"mpv"_s << u"{url}"_s;
    QTest::newRow("default handler") << QString() << u"{url}"_s;
    QTest::newRow("quotes, commas, semicolons")
        << u"/opt/播放器/bin/player"_s << u"--title=\"My Film\" --opt=a,b ; x --y='z' {url}"_s;
    QTest::newRow("backslashes and equals") << u"vlc"_s << u"--dir=C:\\a\\b --x==1 #{url}"_s;
    // Empty arguments read back as empty, not as "{url}", so save must write the key even when its
    // value is empty.
    QTest::newRow("empty arguments") << u"vlc"_s << QString();
}

// What the settings window saves reads back the same.
void TestPlayerSettings::roundTrip()
{
    QFETCH(QString, program);
    QFETCH(QString, arguments);

    const PlayerSettings player{program, arguments};
    const Expected<void> saved = playersettings::save(ini(), player);
    QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().reason));
    const playersettings::Loaded loaded = playersettings::load(ini());
    QCOMPARE(loaded.player, player);
    QVERIFY(loaded.notice.isEmpty());
}

void TestPlayerSettings::keepsOtherSections()
{
    QVERIFY(writeBytes(ini(), "[proxy]\nhost=127.0.0.1\nport=8080\n[player]\nprogram=vlc\n"));
    // Saving rewrites the player values but must leave the [proxy] section and its keys intact.
    QVERIFY(playersettings::save(ini(), {u"mpv"_s, u"--fs {url}"_s}));
    const AppSettings settings(ini());
    QCOMPARE(settings.text(u"proxy"_s, u"host"_s), u"127.0.0.1"_s);
    QCOMPARE(settings.integer(u"proxy"_s, u"port"_s, 0), 8080);
    // read gives the same PlayerSettings from an AppSettings already loaded as load gives from the
    // path.
    QCOMPARE(playersettings::read(settings), (PlayerSettings{u"mpv"_s, u"--fs {url}"_s}));
}

void TestPlayerSettings::stripAds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("stripAds");
    // strip_ads lives in the [play] section and defaults to on; an unparsable value or the key in
    // another section also leaves it on.
    QTest::newRow("no file key: on") << "[player]\nprogram=mpv\n"_ba << true;
    QTest::newRow("off") << "[play]\nstrip_ads=false\n"_ba << false;
    QTest::newRow("on") << "[play]\nstrip_ads=true\n"_ba << true;
    QTest::newRow("unreadable: on") << "[play]\nstrip_ads=maybe\n"_ba << true;
    QTest::newRow("in another section: on") << "[player]\nstrip_ads=false\n"_ba << true;
}

void TestPlayerSettings::stripAds()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, stripAds);
    QVERIFY(writeBytes(ini(), file));
    PlayerSettings player = playersettings::load(ini()).player;
    QCOMPARE(player.stripAds, stripAds);

    // Flipping and saving checks that save writes the key under [play] in both states.
    player.stripAds = !stripAds;
    QVERIFY(playersettings::save(ini(), player));
    QCOMPARE(playersettings::load(ini()).player.stripAds, !stripAds);
    const QByteArray written = readBytes(ini());
    QVERIFY(written.contains(stripAds ? "strip_ads=false" : "strip_ads=true"));
    QVERIFY(written.contains("[play]"));
}

void TestPlayerSettings::typedValues()
{
    QVERIFY(writeBytes(ini(), "[net]\ntimeout= 30 \nbad=x\non=true\noff=0\n"));
    AppSettings settings(ini());
    // Spaces around a number are trimmed, so " 30 " reads as 30.
    QCOMPARE(settings.integer(u"net"_s, u"timeout"_s, 5), 30);
    // A value that does not parse falls back to the caller's default, 5 here, the same as a
    // missing key.
    QCOMPARE(settings.integer(u"net"_s, u"bad"_s, 5), 5);
    QCOMPARE(settings.integer(u"net"_s, u"missing"_s, 5), 5);
    QCOMPARE(settings.flag(u"net"_s, u"on"_s, false), true);
    // "0" reads as false for a flag.
    QCOMPARE(settings.flag(u"net"_s, u"off"_s, true), false);
    QCOMPARE(settings.flag(u"net"_s, u"bad"_s, true), true);
    // contains reports a key that exists even when its value cannot be parsed.
    QVERIFY(settings.contains(u"net"_s, u"bad"_s));

    // The setters and remove change only the object in memory; the file changes once save is
    // called.
    settings.setInteger(u"net"_s, u"timeout"_s, 60);
    settings.setFlag(u"net"_s, u"on"_s, false);
    settings.remove(u"net"_s, u"bad"_s);
    QVERIFY(settings.save());
    const AppSettings again(ini());
    QCOMPARE(again.integer(u"net"_s, u"timeout"_s, 5), 60);
    QCOMPARE(again.flag(u"net"_s, u"on"_s, true), false);
    QVERIFY(!again.contains(u"net"_s, u"bad"_s));
}

void TestPlayerSettings::saveFailures_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("cause");

    QTest::newRow("read-only file") << u"read-only file"_s << u"文件是只读的"_s;
    QTest::newRow("folder in its place") << u"folder"_s << u"同名的文件夹已存在"_s;
    QTest::newRow("read-only folder") << u"read-only folder"_s << u"无法写入文件或其文件夹"_s;
    // The missing-folder row checks only the fixed prefix, since no particular cause is expected.
    QTest::newRow("missing folder") << u"missing folder"_s << QString();
}

// A save that cannot be written says so and leaves the file as it was.
void TestPlayerSettings::saveFailures()
{
    QFETCH(QString, place);
    QFETCH(QString, cause);

    const QByteArray old = "[player]\nprogram=vlc\narguments={url}\n";
    QString path = ini();
    std::unique_ptr<ReadOnlyGuard> readOnly;
    if (place == u"read-only file") {
        QVERIFY(writeBytes(ini(), old));
        // Only owner read permission is left, so the file cannot be opened for writing.
        QVERIFY(QFile::setPermissions(ini(), QFile::ReadOwner));
    } else if (place == u"folder") {
        QVERIFY(QDir().mkdir(ini()));
    } else if (place == u"read-only folder") {
        QVERIFY(writeBytes(ini(), old));
        // The guard makes the folder read-only while it lives, so no new file can be created
        // beside the old one.
        readOnly = std::make_unique<ReadOnlyGuard>(m_dir->path());
        // The row is skipped with the guard's reason when it cannot make the folder read-only.
        if (!readOnly->isActive())
            QSKIP(readOnly->whyNot());
    } else if (place == u"missing folder") {
        // No folder can be made under /proc/self, so the missing folder can never be created.
        path = u"/proc/self/morlavi/morlavi.ini"_s;
    }

    const Expected<void> saved = playersettings::save(path, {u"mpv"_s, u"--fs {url}"_s});
    // Permissions are given back before any check, so a failed check does not leave the folder
    // read-only.
    readOnly.reset();
    QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QVERIFY2(saved.error().reason.startsWith(u"无法保存设置 morlavi.ini："_s), qPrintable(saved.error().reason));
    if (!cause.isEmpty())
        QVERIFY2(saved.error().reason.endsWith(cause), qPrintable(saved.error().reason));
    // In the read-only cases the old file must still hold exactly its earlier bytes.
    if (place == u"read-only file" || place == u"read-only folder")
        QCOMPARE(readBytes(ini()), old);
}

// A core application object is created, but no GUI.
QTEST_GUILESS_MAIN(TestPlayerSettings)
#include "tst_playersettings.moc"
