/*
 * Tests how DataLocation::choose picks the data folder. It uses the program's own folder, marked
 * portable, when that folder is writable and not an installed folder. Otherwise it falls back to a
 * per-user data folder, which it creates. isInstalledFolder decides what counts as installed:
 * paths under /usr or /opt, and exactly the install folder passed in. These are compared after
 * path cleanup, with links followed. The tests work in temporary folders and check that the write
 * test leaves nothing behind.
 */
#include "library/datalocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestDataLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writableProgramFolderKeepsTheFiles()
    {
        QTemporaryDir program, home;
        // The user folder is passed in but must not be created while the program folder is used.
        const DataLocation location = DataLocation::choose(program.path(), home.filePath(u"Morlavi"_s));
        QCOMPARE(location.folder, QDir::cleanPath(program.path()));
        QVERIFY(location.portable);
        QVERIFY(!QFileInfo::exists(home.filePath(u"Morlavi"_s)));
        // The writability check must remove whatever it wrote.
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{}); // the write test leaves nothing behind
    }

    // /proc/self takes no new files, not even from root.
    void readOnlyProgramFolderUsesTheUserDataFolder()
    {
        QTemporaryDir home;
        const QString data = home.filePath(u"share/Morlavi"_s);
        // Falls back to the given user path and creates it as a folder.
        const DataLocation location = DataLocation::choose(u"/proc/self"_s, data);
        QCOMPARE(location.folder, data);
        QVERIFY(!location.portable);
        QVERIFY(QFileInfo(data).isDir());
    }

    void installedFolders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("installed");
        QTest::newRow("/usr/bin") << u"/usr/bin"_s << true;
        QTest::newRow("/usr/local/bin") << u"/usr/local/bin"_s << true;
        QTest::newRow("/usr itself, with a slash") << u"/usr/"_s << true;
        QTest::newRow("/usr/bin written oddly") << u"/usr//lib/../bin/."_s << true;
        // Any path under /opt counts, whether or not it exists.
        QTest::newRow("/opt/morlavi, not there") << u"/opt/morlavi"_s << true;
        // Expected to count as installed only where /bin is a link, since it then resolves into
        // /usr.
        QTest::newRow("/bin, a link to /usr/bin") << u"/bin"_s << QFileInfo(u"/bin"_s).isSymLink();
        // The prefix matches whole path parts, so /usrx and /optical are not installed.
        QTest::newRow("a name that only begins with usr") << u"/usrx/bin"_s << false;
        QTest::newRow("a name that only begins with opt") << u"/optical"_s << false;
        QTest::newRow("the install folder") << u"/srv/inst/bin"_s << true;
        QTest::newRow("beside the install folder") << u"/srv/inst/bin2"_s << false;
        // The install folder matches only itself, not a neighbour or a subfolder.
        QTest::newRow("under the install folder") << u"/srv/inst/bin/x"_s << false;
        QTest::newRow("home") << u"/home/user/morlavi"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void installedFolders()
    {
        QFETCH(QString, folder);
        QFETCH(bool, installed);
        QCOMPARE(isInstalledFolder(folder, u"/srv/inst/bin"_s), installed);
    }

    // A copy started from the folder it was installed to keeps nothing
    // there, even when it could write there (as root can in /usr/bin).
    void installedCopyUsesTheUserDataFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("/usr/bin") << u"/usr/bin"_s;
        QTest::newRow("a link into /usr") << u"link"_s;
        QTest::newRow("the compiled install folder") << u"install"_s;
    }

    void installedCopyUsesTheUserDataFolder()
    {
        QFETCH(QString, kind);
        QTemporaryDir home, program;
        QVERIFY(home.isValid() && program.isValid());
        QString folder = kind;
        QString installFolder = u"/nowhere/bin"_s;
        if (kind == u"link"_s) {
            folder = program.filePath(u"usr-share"_s);
            // A link in a temporary folder that points at /usr/share; choose must follow it.
            QVERIFY(QFile::link(u"/usr/share"_s, folder));
        } else if (kind == u"install"_s) {
            folder = program.path();
            // A writable temporary folder is named as the install folder, so it must still be
            // refused.
            installFolder = program.path();
        }
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString data = home.filePath(u"Morlavi"_s);
        const DataLocation location = DataLocation::choose(folder, data, installFolder);
        QCOMPARE(location.folder, data);
        QVERIFY(!location.portable);
        // Nothing may be written into an installed folder, not even as a write test.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    void compiledInstallFolderIsAbsolute()
    {
        // The built-in install folder must itself count as installed.
        QVERIFY(QDir::isAbsolutePath(compiledInstallFolder()));
        QVERIFY(isInstalledFolder(compiledInstallFolder()));
    }

    void noUsableFolder()
    {
        const DataLocation location = DataLocation::choose(u"/proc/self"_s, u"/proc/self/Morlavi"_s);
        // When neither folder is usable the folder comes back empty.
        QVERIFY(location.folder.isEmpty());
    }

    void systemUserDataFolderIsNamedForTheProgram()
    {
        QTemporaryDir home;
        // With XDG_DATA_HOME in a temporary folder and the application name set, the default user
        // folder is expected at that name inside it.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QCoreApplication::setApplicationName(u"Morlavi"_s);
        const DataLocation location = DataLocation::choose(u"/proc/self"_s);
        QCOMPARE(location.folder, home.filePath(u"Morlavi"_s));
    }
};

QTEST_GUILESS_MAIN(TestDataLocation)
#include "tst_datalocation.moc"
