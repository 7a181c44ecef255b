#include "library/datalocation.h"

#include <QDir>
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
        const DataLocation location = DataLocation::choose(program.path(), home.filePath(u"Morlavi"_s));
        QCOMPARE(location.folder, QDir::cleanPath(program.path()));
        QVERIFY(location.portable);
        QVERIFY(!QFileInfo::exists(home.filePath(u"Morlavi"_s)));
        QCOMPARE(QDir(program.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{}); // the write test leaves nothing behind
    }

    // /proc/self takes no new files, not even from root.
    void readOnlyProgramFolderUsesTheUserDataFolder()
    {
        QTemporaryDir home;
        const QString data = home.filePath(u"share/Morlavi"_s);
        const DataLocation location = DataLocation::choose(u"/proc/self"_s, data);
        QCOMPARE(location.folder, data);
        QVERIFY(!location.portable);
        QVERIFY(QFileInfo(data).isDir());
    }

    void noUsableFolder()
    {
        const DataLocation location = DataLocation::choose(u"/proc/self"_s, u"/proc/self/Morlavi"_s);
        QVERIFY(location.folder.isEmpty());
    }

    void systemUserDataFolderIsNamedForTheProgram()
    {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        QCoreApplication::setApplicationName(u"Morlavi"_s);
        const DataLocation location = DataLocation::choose(u"/proc/self"_s);
        QCOMPARE(location.folder, home.filePath(u"Morlavi"_s));
    }
};

QTEST_GUILESS_MAIN(TestDataLocation)
#include "tst_datalocation.moc"
