#include "datalocation.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

bool isWritableFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(u".morlavi-write-test-XXXXXX"_s));
    return probe.open(); // removed again when `probe` goes
}

DataLocation DataLocation::choose(const QString &programFolder, const QString &userDataFolder)
{
    if (isWritableFolder(programFolder))
        return {QDir::cleanPath(programFolder), true};
    if (!userDataFolder.isEmpty() && QDir().mkpath(userDataFolder) && isWritableFolder(userDataFolder))
        return {QDir::cleanPath(userDataFolder), false};
    return {{}, false};
}

DataLocation DataLocation::choose(const QString &programFolder)
{
    return choose(programFolder, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}
