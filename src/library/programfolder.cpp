/*
 * Locates the program folder's entries and writes the resources the program carries into it.
 * CUSTOM resources are read by their number. createFirstStartEntries fills in the list folder and
 * the skin file when they are absent. ensureOwnSkinKit compares the skin kit library on disk with
 * the carried bytes, rewrites it in one step when they differ, and checks the result again.
 */
#include "programfolder.h"

#include "text/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The skin kit is a small library; anything far larger at its name is no
// copy of it and is not read whole.
constexpr qint64 kMaxLibraryBytes = 64LL * 1024 * 1024;

// The size is checked before the file is opened. A file of another size, or one above
// kMaxLibraryBytes, is rejected without being read, and only a file of exactly the expected size
// is read whole and compared byte for byte.
bool holdsBytes(const QString &path, const QByteArray &expected)
{
    QFile file(path);
    if (file.size() != expected.size() || file.size() > kMaxLibraryBytes || !file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll() == expected;
}

} // namespace

QString customResourcePath(CustomResource resource)
{
    // For example, SkinKitLibrary (101) gives ":/CUSTOM/101".
    return u":/CUSTOM/"_s + QString::number(static_cast<int>(resource));
}

QByteArray customResourceBytes(CustomResource resource)
{
    QFile file(customResourcePath(resource));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

Expected<void> saveCustomResource(CustomResource resource, const QString &path)
{
    return textfile::SaveResource(path, static_cast<int>(resource));
}

QString ProgramFolder::entry(QStringView name) const
{
    return m_path + u'/' + name;
}

void ProgramFolder::createFirstStartEntries() const
{
    const QString list = listFolder();
    if (!QFileInfo::exists(list))
        QDir().mkdir(list);
    const QString skin = skinFile();
    // The result is dropped: a skin file that cannot be written is done without.
    if (!QFileInfo::exists(skin))
        (void)saveCustomResource(CustomResource::Skin, skin);
}

ProgramFolder::SkinKit ProgramFolder::ensureOwnSkinKit() const
{
    const QByteArray own = customResourceBytes(CustomResource::SkinKitLibrary);
    if (own.isEmpty())
        return SkinKit::Unavailable;
    const QString library = skinKitLibrary();
    const QFileInfo info(library);
    if (info.exists() && !info.isFile())
        return SkinKit::Refused; // a folder or the like: nothing to load, nothing replaced
    if (info.exists() && holdsBytes(library, own))
        return SkinKit::Own;
    if (!textfile::writeFileAtomically(library, own))
        return SkinKit::Refused;
    // The file is read back after the write, so only bytes actually found on disk count as Own;
    // anything else yields Refused.
    return holdsBytes(library, own) ? SkinKit::Own : SkinKit::Refused;
}
