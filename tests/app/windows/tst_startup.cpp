#include "app/widgets/playentrylist.h"
#include "app/windows/frmabout.h"
#include "app/windows/frmmain.h"
#include "app/windows/startup.h"
#include "fakemsgbox.h"
#include "net/proxysetting.h"
#include "readonlyguard.h"
#include "testproxy.h"
#include "testserver.h"

#include "filebytes.h"
#include "shownas.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const auto fileBytes = testfiles::readBytes;
const auto writeFile = testfiles::writeBytes;

const QByteArray kMine = "left here by the user";

} // namespace

// What the Load event leaves in the program folder, and that the window
// opens whatever it finds there.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void entries_data();
    void entries();
    void secondStartWritesNothing();
    void folderThatCannotBeWritten_data();
    void folderThatCannotBeWritten();
    void loadShowsSearchPageWithFocusOnSearch();
    void foreignKitIsNeverLoaded_data();
    void foreignKitIsNeverLoaded();
    void programFolderThatCannotBeWrittenKeepsNothingThere();
    void noFolderAtAllIsSaidAndTheProgramRuns();
    void kitIsLoadedFromAPrivateCopy();
    void proxySettingIsAppliedAtStart_data();
    void proxySettingIsAppliedAtStart();

private:
    // Runs the Load event in `folder` and waits for the notice check.
    void start(const QString &folder);

    TestServer m_server;
    QByteArray m_library;
    QByteArray m_skin;
    FakeMessageBoxes *m_boxes = nullptr;
    QPointer<FrmMain> m_window;
};

void TestStartup::initTestCase()
{
    // The notice server's pages come from here, and say nothing.
    QVERIFY(m_server.listen());
    m_server.setHandler([](const RecordedRequest &) { return TestResponse::html({}, 404); });
    testproxy::through(m_server);

    m_library = fileBytes(QString::fromUtf8(MORLAVI_SKIN_LIBRARY));
    QVERIFY(!m_library.isEmpty());
    // FrmMain registers the program's resources; the skin file is one.
    FrmMain probe(QDir::tempPath());
    m_skin = fileBytes(u":/CUSTOM/102"_s);
    QVERIFY(!m_skin.isEmpty());
    QCOMPARE(fileBytes(u":/CUSTOM/101"_s), m_library);
}

void TestStartup::init()
{
    qApp->setStyleSheet(QString());
    m_boxes = new FakeMessageBoxes;
}

void TestStartup::cleanup()
{
    delete m_window.data();
    delete FrmAbout::instance();
    net::applyProxySetting({});
    qunsetenv("XDG_DATA_HOME");
    delete m_boxes;
    m_boxes = nullptr;
}

// As the program starts its window (which attaches a skin already in the
// folder before it makes the window).
void TestStartup::start(const QString &folder)
{
    m_window = openMainWindow(folder);
    QSignalSpy checked(m_window.data(), &FrmMain::noticeCheckFinished);
    QVERIFY(m_window->isVisible());
    QVERIFY(checked.wait(10000));
}

// Each entry is "name/" for a folder, "name=<library>" or "name=<skin>" for a
// file with the skin kit's library or skin, "name=text" for a file with that
// text.
void TestStartup::entries_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("skinned");

    const QStringList written{u"List/"_s, u"SkinH.dll=<library>"_s, u"Skin.she=<skin>"_s};
    QTest::newRow("first start") << QStringList() << written << true;
    QTest::newRow("only the skin file missing") << QStringList{u"List/"_s, u"SkinH.dll=<library>"_s} << written << true;
    QTest::newRow("only the folder missing")
        << QStringList{u"SkinH.dll=<library>"_s, u"Skin.she=<skin>"_s} << written << true;
    // A kit with other bytes is replaced before anything loads it.
    QTest::newRow("files of the user's are kept, a foreign kit is replaced")
        << QStringList{u"List/"_s, u"SkinH.dll=mine"_s, u"Skin.she=mine"_s}
        << QStringList{u"List/"_s, u"SkinH.dll=<library>"_s, u"Skin.she=mine"_s} << true;
    const QStringList otherKinds{u"List=mine"_s, u"SkinH.dll/"_s, u"Skin.she/"_s};
    QTest::newRow("entries of the other kind count as present") << otherKinds << otherKinds << false;
    QTest::newRow("a skin file that is no skin")
        << QStringList{u"Skin.she=mine"_s} << QStringList{u"List/"_s, u"SkinH.dll=<library>"_s, u"Skin.she=mine"_s}
        << true;
}

void TestStartup::entries()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(bool, skinned);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto contentOf = [this](const QString &content) {
        return content == u"<library>"_s ? m_library : content == u"<skin>"_s ? m_skin : kMine;
    };
    for (const QString &entry : std::as_const(before)) {
        if (entry.endsWith(u'/'))
            QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
        else
            QVERIFY(writeFile(dir.filePath(entry.section(u'=', 0, 0)), contentOf(entry.section(u'=', 1))));
    }

    start(dir.path());

    QStringList found = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(found.size(), after.size());
    for (const QString &entry : std::as_const(after)) {
        if (entry.endsWith(u'/')) {
            QVERIFY2(QFileInfo(dir.filePath(entry.chopped(1))).isDir(), qPrintable(entry));
        } else {
            const QString path = dir.filePath(entry.section(u'=', 0, 0));
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(entry));
            QVERIFY2(fileBytes(path) == contentOf(entry.section(u'=', 1)), qPrintable(entry));
        }
    }
    // The kit applies the skin file to the whole program; a missing or
    // broken kit leaves the program as it is.
    const QString skinFile = dir.filePath(u"Skin.she"_s);
    QCOMPARE(qApp->styleSheet(), skinned ? QString::fromUtf8(fileBytes(skinFile)) : QString());
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isDetailPageShown());
}

void TestStartup::secondStartWritesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    start(dir.path());
    delete m_window.data();

    // Mark the written entries as old: a rewrite would make them new again.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-30);
    for (const QString &name : {u"SkinH.dll"_s, u"Skin.she"_s}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    start(dir.path());

    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    for (const QString &name : {u"SkinH.dll"_s, u"Skin.she"_s}) {
        const QFileInfo info(dir.filePath(name));
        QCOMPARE(info.lastModified().toUTC().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    }
    QCOMPARE(fileBytes(dir.filePath(u"SkinH.dll"_s)), m_library);
}

void TestStartup::folderThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("readOnly");
    // A folder whose path runs through a file cannot be made or written by
    // anyone; a folder without write permission stops every user but root.
    QTest::newRow("path through a file") << false;
    QTest::newRow("read-only folder") << true;
}

void TestStartup::folderThatCannotBeWritten()
{
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder;
    std::unique_ptr<ReadOnlyGuard> guard;
    if (readOnly) {
        folder = dir.filePath(u"program"_s);
        QVERIFY(QDir().mkdir(folder));
        guard = std::make_unique<ReadOnlyGuard>(folder);
        if (!guard->isActive())
            QSKIP(guard->whyNot());
    } else {
        QVERIFY(writeFile(dir.filePath(u"program"_s), kMine));
        folder = dir.filePath(u"program/bin"_s);
    }

    start(folder);

    QVERIFY(m_window->isVisible());
    QVERIFY(!QFileInfo::exists(folder + u"/List"_s));
    QVERIFY(!QFileInfo::exists(folder + u"/SkinH.dll"_s));
    QVERIFY(!QFileInfo::exists(folder + u"/Skin.she"_s));
    QCOMPARE(qApp->styleSheet(), QString());
}

void TestStartup::loadShowsSearchPageWithFocusOnSearch()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    start(dir.path());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
    QCOMPARE(m_window->findChild<QWidget *>(u"Frame2"_s)->isVisible(), true);
    QCOMPARE(m_window->findChild<QWidget *>(u"Frame3"_s)->isVisible(), false);
    QCOMPARE(QApplication::focusWidget(), m_window->findChild<QWidget *>(u"Command2"_s));
    // Nothing to announce: no message at all.
    QVERIFY(m_boxes->shown.isEmpty());
    // The built-in player's engine, libmpv and OpenGL wait for the first play.
    QFile maps(u"/proc/self/maps"_s);
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY(!mapped.isEmpty());
    for (const char *library : {"libmpv", "libQt6OpenGL", "morlavi-mpv"})
        QVERIFY2(!mapped.contains(library), library);
}

namespace {

// The inodes of the files at `path` that the process has mapped, that is the
// libraries loaded from there (also once the file has been replaced).
QList<qulonglong> mappedInodes(const QString &path)
{
    QList<qulonglong> inodes;
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return inodes;
    const QByteArray wanted = QFile::encodeName(path);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(5) == wanted)
            inodes.append(fields.at(4).toULongLong());
    }
    return inodes;
}

// The files named SkinH.dll that the process has mapped, by their paths
// (a removed file's path as it was).
QStringList loadedKits()
{
    QStringList paths;
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return paths;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6)
            continue;
        const QString path = QFile::decodeName(fields.mid(5).join(' ')).remove(u" (deleted)"_s);
        if (path.endsWith(u"/SkinH.dll"_s) && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

qulonglong inodeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qulonglong(info.st_ino) : 0;
}

} // namespace

// A SkinH.dll that is not the program's own is never loaded: a loadable
// library (the real kit with a byte more) is replaced before loading where
// the folder lets it be, and else left alone while the skin file is applied
// without it.
void TestStartup::foreignKitIsNeverLoaded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("replaced") << u"replaced"_s;
    QTest::newRow("read-only folder") << u"read-only"_s;
    QTest::newRow("a folder in its place") << u"folder"_s;
}

void TestStartup::foreignKitIsNeverLoaded()
{
    QFETCH(QString, kind);
    const bool readOnly = kind == u"read-only"_s;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString library = dir.filePath(u"SkinH.dll"_s);
    const QByteArray foreign = m_library + QByteArray(1, '\0');
    if (kind == u"folder"_s)
        QVERIFY(QDir(dir.path()).mkdir(u"SkinH.dll"_s));
    else
        QVERIFY(writeFile(library, foreign));
    QVERIFY(QDir(dir.path()).mkdir(u"List"_s));
    QVERIFY(writeFile(dir.filePath(u"Skin.she"_s), "QWidget { color: #123456; }"));
    const qulonglong foreignInode = inodeOf(library);
    std::unique_ptr<ReadOnlyGuard> guard;
    if (readOnly) {
        guard = std::make_unique<ReadOnlyGuard>(dir.path());
        if (!guard->isActive())
            QSKIP(guard->whyNot());
    }

    start(dir.path());
    guard.reset();

    // The skin shows either way: through the program's own kit, or without one.
    QCOMPARE(qApp->styleSheet(), u"QWidget { color: #123456; }"_s);
    QVERIFY(!mappedInodes(library).contains(foreignInode));
    if (kind == u"replaced"_s) {
        QCOMPARE(fileBytes(library), m_library);
        // The program's own kit, loaded from a private copy of its bytes.
        QVERIFY(mappedInodes(library).isEmpty());
    } else {
        QVERIFY(mappedInodes(library).isEmpty());
        if (readOnly)
            QCOMPARE(fileBytes(library), foreign);
        else
            QVERIFY(QFileInfo(library).isDir());
    }
}

// The kit in the folder holds the program's own bytes, yet the file there is
// never what is loaded: someone able to write the folder could swap it
// between the check and the load. A private copy of the checked bytes is
// loaded instead, and the folder's file stays as it was.
void TestStartup::kitIsLoadedFromAPrivateCopy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString library = dir.filePath(u"SkinH.dll"_s);
    QVERIFY(writeFile(library, m_library));
    QVERIFY(QDir(dir.path()).mkdir(u"List"_s));
    QVERIFY(writeFile(dir.filePath(u"Skin.she"_s), "QWidget { color: #654321; }"));
    const qulonglong inode = inodeOf(library);
    const QDateTime written = QFileInfo(library).lastModified();
    const QStringList loadedBefore = loadedKits();

    start(dir.path());

    QCOMPARE(qApp->styleSheet(), u"QWidget { color: #654321; }"_s);
    QVERIFY(mappedInodes(library).isEmpty());
    QCOMPARE(inodeOf(library), inode);
    QCOMPARE(QFileInfo(library).lastModified(), written);
    QCOMPARE(fileBytes(library), m_library);
    // One more kit is loaded, from elsewhere, and its private folder is gone.
    QStringList loaded = loadedKits();
    for (const QString &before : loadedBefore)
        loaded.removeOne(before);
    QCOMPARE(loaded.size(), 1);
    QVERIFY(!loaded.first().startsWith(dir.path()));
    QVERIFY(!QFileInfo::exists(QFileInfo(loaded.first()).absolutePath()));
}

// /proc/self is a folder nobody can make files in, not even root.
const QString kUnwritableProgramFolder = u"/proc/self"_s;

void TestStartup::programFolderThatCannotBeWrittenKeepsNothingThere()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(u"Morlavi"_s);
    const QString folder = prepareDataFolder(kUnwritableProgramFolder);
    QCoreApplication::setApplicationName(name);
    const QString dataFolder = home.filePath(u"Morlavi"_s);
    QCOMPARE(folder, dataFolder);
    QVERIFY(m_boxes->shown.isEmpty());
    const QStringList before = QDir(kUnwritableProgramFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    start(folder);
    QCOMPARE(m_window->programFolder().path(), dataFolder);
    for (const QString &entry : {u"List"_s, u"SkinH.dll"_s, u"Skin.she"_s})
        QVERIFY2(QFileInfo::exists(dataFolder + u'/' + entry), qPrintable(entry));

    // A favourite and a playlist.
    m_window->onEngineRows(0, {{u"流浪地球"_s, u"电影"_s, u"2024-01-01"_s, QString()}});
    m_window->openHit(0);
    m_window->findChild<QPushButton *>(u"Command1_0"_s)->click();
    m_window->list2()->addItems({u"第01集$https://m3u8.example/1/index.m3u8"_s});
    m_window->findChild<QPushButton *>(u"Command1_1"_s)->click();
    QCOMPARE(m_boxes->shown.size(), 3);
    QVERIFY(fileBytes(dataFolder + u"/histoy.dat"_s).contains(u"流浪地球"_s.toUtf8()));
    QVERIFY(QFileInfo::exists(dataFolder + u"/List/流浪地球.dpl"_s));

    QCOMPARE(QDir(kUnwritableProgramFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(kUnwritableProgramFolder + u"/histoy.dat"_s));
    QVERIFY(!QFileInfo::exists(kUnwritableProgramFolder + u"/List"_s));

    // The about window tells where the files are.
    const auto *location = FrmAbout::showAbout()->findChild<QLabel *>(u"dataLocation"_s);
    QVERIFY(location);
    QCOMPARE(shownText(location->toolTip()), u"数据位置: "_s + QDir::toNativeSeparators(dataFolder));
}

void TestStartup::noFolderAtAllIsSaidAndTheProgramRuns()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The user's data folder would lie under a file: it cannot be made.
    QVERIFY(writeFile(home.filePath(u"data"_s), kMine));
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());

    const QString folder = prepareDataFolder(kUnwritableProgramFolder);
    QCOMPARE(folder, kUnwritableProgramFolder);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).icon, MsgBox::Icon::Warning);
    QVERIFY(m_boxes->shown.at(0).text.contains(u"无法保存"_s));
    QCOMPARE(net::appliedProxySetting(), net::ProxySetting());

    start(folder);
    QVERIFY(m_window->isVisible());
    const auto *location = FrmAbout::showAbout()->findChild<QLabel *>(u"dataLocation"_s);
    QCOMPARE(location->text(), u"数据位置: （无法写入）"_s);
}

void TestStartup::proxySettingIsAppliedAtStart_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("reason"); // of the one warning at start; empty for none

    using Kind = net::ProxySetting::Kind;
    QTest::newRow("socks5") << QByteArray("[proxy]\ntype=socks5\nhost=127.0.0.1\nport=1080\n") << int(Kind::Socks5)
                            << u"127.0.0.1"_s << 1080 << QString();
    QTest::newRow("none") << QByteArray("[proxy]\ntype=none\n") << int(Kind::None) << QString() << 0 << QString();
    QTest::newRow("no settings file") << QByteArray() << int(Kind::System) << QString() << 0 << QString();
    // A bad value written by hand: said once, then a direct connection.
    QTest::newRow("port 99999") << QByteArray("[proxy]\ntype=http\nhost=127.0.0.1\nport=99999\n") << int(Kind::None)
                                << QString() << 0 << u"代理端口“99999”应为 1 到 65535 之间的整数"_s;
    QTest::newRow("empty host") << QByteArray("[proxy]\ntype=socks5\nhost=\nport=1080\n") << int(Kind::None)
                                << QString() << 0 << u"没有填写代理服务器"_s;
}

void TestStartup::proxySettingIsAppliedAtStart()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Something else applied before: start-up replaces it.
    net::applyProxySetting({net::ProxySetting::Kind::Http, u"10.0.0.1"_s, 3128});
    if (!ini.isEmpty())
        QVERIFY(writeFile(dir.filePath(u"morlavi.ini"_s), ini));

    QCOMPARE(prepareDataFolder(dir.path()), QDir::cleanPath(dir.path()));
    const net::ProxySetting applied = net::appliedProxySetting();
    QCOMPARE(int(applied.kind), kind);
    QCOMPARE(applied.host, host);
    QCOMPARE(int(applied.port), port);
    if (reason.isEmpty()) {
        QVERIFY(m_boxes->shown.isEmpty());
    } else {
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown.first().icon, MsgBox::Icon::Warning);
        QVERIFY(m_boxes->shown.first().text.contains(dir.filePath(u"morlavi.ini"_s)));
        QVERIFY(m_boxes->shown.first().text.contains(reason));
        QVERIFY(m_boxes->shown.first().text.contains(u"直接连接"_s));
    }
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
