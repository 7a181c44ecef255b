/*
 * Checks ProgramFolder: the fixed paths under a program folder, the Qt resource names of the
 * custom resources, and the entries made on first start. createFirstStartEntries makes List and
 * writes Skin.she from the Skin resource, but leaves alone any entry already present under those
 * names. The skin kit library is checked only in a build without it, where nothing may be written
 * under its name.
 */
#include "library/programfolder.h"

#include "filebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The program folder's paths and first-start entries. The skin kit itself is
// carried by the program only; its checks run in the start-up test.
class TestProgramFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paths();
    void resourceNames();
    void firstStartEntries();
    void presentEntriesAreKept();
    void withoutAKitNothingIsWritten();
};

void TestProgramFolder::paths()
{
    const ProgramFolder folder(u"/opt/morlavi"_s);
    QCOMPARE(folder.path(), u"/opt/morlavi"_s);
    QCOMPARE(folder.listFolder(), u"/opt/morlavi/List"_s);
    QCOMPARE(folder.skinKitLibrary(), u"/opt/morlavi/SkinH.dll"_s);
    QCOMPARE(folder.skinFile(), u"/opt/morlavi/Skin.she"_s);
    // entry() joins the given name to the folder as it stands.
    QCOMPARE(folder.entry(u"histoy.dat"), u"/opt/morlavi/histoy.dat"_s);
}

void TestProgramFolder::resourceNames()
{
    QCOMPARE(customResourcePath(CustomResource::SkinKitLibrary), u":/CUSTOM/101"_s);
    QCOMPARE(customResourcePath(CustomResource::Skin), u":/CUSTOM/102"_s);
    // The Skin resource is built into this test, so the bytes written on first start can be
    // compared with it.
    QVERIFY(!customResourceBytes(CustomResource::Skin).isEmpty());
}

void TestProgramFolder::firstStartEntries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ProgramFolder folder(dir.path());
    folder.createFirstStartEntries();
    QVERIFY(QFileInfo(folder.listFolder()).isDir());
    QCOMPARE(testfiles::readBytes(folder.skinFile()), customResourceBytes(CustomResource::Skin));
}

void TestProgramFolder::presentEntriesAreKept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ProgramFolder folder(dir.path());
    // A file sits where the List folder would go, and it must be kept as a file, not replaced by a
    // folder.
    QVERIFY(testfiles::writeBytes(folder.listFolder(), "a file"));
    QVERIFY(testfiles::writeBytes(folder.skinFile(), "mine"));
    folder.createFirstStartEntries();
    QCOMPARE(testfiles::readBytes(folder.listFolder()), QByteArray("a file"));
    QCOMPARE(testfiles::readBytes(folder.skinFile()), QByteArray("mine"));
}

// A build without the kit (as this test is) has nothing to load and writes
// nothing under the kit's name.
void TestProgramFolder::withoutAKitNothingIsWritten()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ProgramFolder folder(dir.path());
    // Without the kit's resource, ensureOwnSkinKit reports Unavailable instead of writing a file.
    QCOMPARE(folder.ensureOwnSkinKit(), ProgramFolder::SkinKit::Unavailable);
    QVERIFY(!QFileInfo::exists(folder.skinKitLibrary()));
    // Saving the missing resource fails, and it still creates no file at the kit's path.
    QCOMPARE(saveCustomResource(CustomResource::SkinKitLibrary, folder.skinKitLibrary()).has_value(), false);
    QVERIFY(!QFileInfo::exists(folder.skinKitLibrary()));
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "tst_programfolder.moc"
