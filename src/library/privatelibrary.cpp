/*
 * Copies a library's bytes into a private temporary folder open only to its owner, checks that the
 * disk holds exactly those bytes, and only then loads the library. resolve hands out symbols only
 * after a successful load. Each failure stores its reason in m_error and ends the constructor
 * before loading.
 */
#include "privatelibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

PrivateLibrary::PrivateLibrary(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.isEmpty()) {
        m_error = u"没有要加载的插件"_s;
        return;
    }
    // QTemporaryDir makes the folder with mode 0700; it is set again so that
    // an odd umask or platform cannot widen it.
    if (!m_folder.isValid() || !QFile::setPermissions(m_folder.path(), kOwnerOnly)
        || (QFileInfo(m_folder.path()).permissions() & kOthers) != 0) {
        m_error = u"无法建立私有文件夹：%1"_s.arg(m_folder.errorString());
        return;
    }
    // Only the last part of fileName is used, so the copy always lands inside the private folder.
    const QString path = QDir(m_folder.path()).filePath(QFileInfo(fileName).fileName());
    QFile file(path);
    // NewOnly refuses a file that already exists at that path, and the file is narrowed to owner
    // read and write before any byte is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        m_error = u"无法写入 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return;
    }
    file.close();
    // Read back what the disk holds before it is loaded.
    QFile copy(path);
    if (!copy.open(QIODevice::ReadOnly) || copy.size() != bytes.size() || copy.readAll() != bytes) {
        m_error = u"%1 与要加载的内容不同"_s.arg(QDir::toNativeSeparators(path));
        return;
    }
    copy.close();
    m_library.setFileName(path);
    m_loaded = m_library.load();
    if (!m_loaded)
        m_error = m_library.errorString();
}

QFunctionPointer PrivateLibrary::resolve(const char *symbol)
{
    // Until a load succeeds, every symbol resolves to null.
    return m_loaded ? m_library.resolve(symbol) : nullptr;
}
