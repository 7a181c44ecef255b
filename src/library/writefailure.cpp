#include "writefailure.h"

#include <QFileInfo>
#include <QStorageInfo>

using namespace Qt::Literals::StringLiterals;

namespace library_detail {

QString whyWriteFailed(const QString &path, const Failure &failure, bool replacing)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return u"同名的文件夹已存在"_s;
    if (file.exists() && !file.isFile())
        return u"这不是一个普通文件"_s;
    if (!folder.exists())
        return u"文件夹 "_s + folder.fileName() + u" 不存在"_s;
    if (!folder.isDir())
        return folder.fileName() + u" 不是文件夹"_s;
    if (path.contains(QChar(u'\0')))
        return u"文件名不合法"_s;
    if (file.fileName().toUtf8().size() > 255)
        return u"文件名太长"_s;
    const QStorageInfo storage(folder.absoluteFilePath());
    if (storage.isValid() && storage.isReadOnly())
        return u"磁盘是只读的"_s;
    if (file.exists() && !file.isWritable())
        return u"文件是只读的"_s;
    if ((replacing || !file.exists()) && !folder.isWritable())
        return u"文件夹 "_s + folder.fileName() + u" 是只读的"_s;
    if (storage.isValid() && storage.bytesAvailable() == 0)
        return u"磁盘空间不足"_s;

    // The writer's reason reads "无法写入 <file>: <detail>"; the file is
    // already named by the caller's message, so only the detail is kept.
    QString detail = failure.reason;
    const QString prefix = u"无法写入 "_s + file.fileName() + u": "_s;
    if (detail.startsWith(prefix))
        detail = detail.sliced(prefix.size());
    if (detail.isEmpty() || detail == u"Unknown error"_s)
        return u"写入未完成，磁盘可能已满"_s;
    return detail;
}

bool markedReadOnly(const QString &path)
{
    const QFileInfo info(path);
    // The mode bits only: the "user" permission asks the system, which lets root write.
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.exists() && !(info.permissions() & anyWrite);
}

} // namespace library_detail
