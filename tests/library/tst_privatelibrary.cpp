#include "library/privatelibrary.h"

#include "filebytes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The file a loaded symbol's code was mapped from.
QString fileOfSymbol(QFunctionPointer symbol)
{
    Dl_info info{};
    if (!symbol || dladdr(reinterpret_cast<void *>(symbol), &info) == 0 || !info.dli_fname)
        return {};
    return QFile::decodeName(info.dli_fname);
}

} // namespace

// A plug-in is loaded from a private copy of the bytes handed over, never
// from a file others may change.
class TestPrivateLibrary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_kit = testfiles::readBytes(QString::fromUtf8(MORLAVI_SKIN_LIBRARY));
        QVERIFY(!m_kit.isEmpty());
    }

    void loadsTheBytesFromAFolderOfItsOwn()
    {
        QString folder;
        {
            PrivateLibrary library(m_kit, u"SkinH.dll"_s);
            QVERIFY2(library.isLoaded(), qPrintable(library.errorString()));
            folder = library.folderPath();
            struct stat info = {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 07777, mode_t(0700));
            QCOMPARE(info.st_uid, ::geteuid());
            QCOMPARE(QFileInfo(library.filePath()).absolutePath(), QFileInfo(folder).absoluteFilePath());
            QCOMPARE(testfiles::readBytes(library.filePath()), m_kit);

            const QFunctionPointer attach = library.resolve("SkinH_AttachEx");
            QVERIFY(attach);
            QCOMPARE(QFileInfo(fileOfSymbol(attach)).absolutePath(), QFileInfo(folder).absoluteFilePath());
        }
        // The folder goes with the object; the library stays loaded.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void nothingToLoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no bytes") << QByteArray();
        QTest::newRow("not a library") << QByteArray("MZ this is no library");
    }

    void nothingToLoad()
    {
        QFETCH(QByteArray, bytes);
        PrivateLibrary library(bytes, u"SkinH.dll"_s);
        QVERIFY(!library.isLoaded());
        QVERIFY(!library.errorString().isEmpty());
        QVERIFY(library.filePath().isEmpty());
        QVERIFY(!library.resolve("SkinH_AttachEx"));
    }

    // A file name with folders in it still lands in the private folder.
    void fileNameStaysInside()
    {
        PrivateLibrary library(m_kit, u"../../SkinH.dll"_s);
        QVERIFY2(library.isLoaded(), qPrintable(library.errorString()));
        QCOMPARE(QFileInfo(library.filePath()).absolutePath(), QFileInfo(library.folderPath()).absoluteFilePath());
    }

private:
    QByteArray m_kit;
};

QTEST_GUILESS_MAIN(TestPrivateLibrary)
#include "tst_privatelibrary.moc"
