/*
 * Decides where the program keeps its files: the program folder if it is not an install location
 * and a probe file can be created there, otherwise the user data folder, created if missing.
 * isInstalledFolder checks both the written and the link-resolved form of a folder against /usr,
 * /opt and the build's install folder, while isWritableFolder tests by really creating a file.
 */
#include "datalocation.h"

#include "installfolder.h"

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

QString compiledInstallFolder()
{
    // The install folder is a value fixed when the program is built.
    return QString::fromUtf8(MORLAVI_INSTALL_BINDIR);
}

bool isInstalledFolder(const QString &folder, const QString &installFolder)
{
    if (folder.isEmpty())
        return false;
    // The folder as written and where its links lead: /bin is a link to
    // /usr/bin on most systems, and a link may lead out of /usr as well.
    const auto forms = [](const QString &path) {
        const QString clean = QDir::cleanPath(QDir(path).absolutePath());
        const QString canonical = QFileInfo(clean).canonicalFilePath();
        // A folder that does not exist has no canonical path, so its cleaned form is used twice.
        // Example: "/bin" gives "/bin" and, where it links there, "/usr/bin", which matches
        // "/usr/".
        return QStringList{clean, canonical.isEmpty() ? clean : canonical};
    };
    const QStringList installForms = installFolder.isEmpty() ? QStringList() : forms(installFolder);
    for (const QString &form : forms(folder)) {
        for (const QString &system : {u"/usr"_s, u"/opt"_s}) {
            // The added slash keeps a folder such as "/usrlocal" from counting as inside "/usr".
            if (form == system || form.startsWith(system + u'/'))
                return true;
        }
        if (installForms.contains(form))
            return true;
    }
    return false;
}

DataLocation DataLocation::choose(const QString &programFolder, const QString &userDataFolder,
                                  const QString &installFolder)
{
    if (!isInstalledFolder(programFolder, installFolder) && isWritableFolder(programFolder))
        return {QDir::cleanPath(programFolder), true};
    if (!userDataFolder.isEmpty() && QDir().mkpath(userDataFolder) && isWritableFolder(userDataFolder))
        return {QDir::cleanPath(userDataFolder), false};
    // If neither folder can be used, the empty folder tells the caller that no place was found.
    return {{}, false};
}

DataLocation DataLocation::choose(const QString &programFolder)
{
    return choose(programFolder, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}
