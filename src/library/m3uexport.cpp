#include "m3uexport.h"

#include "copying.h"
#include "text/textfile.h"
#include "writefailure.h"

#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace m3u {

QString playlistText(const QStringList &entries)
{
    QString text = u"#EXTM3U\n"_s;
    for (const QString &entry : entries) {
        const std::optional<QString> address = copying::playEntryAddress(entry);
        if (!address || address->isEmpty() || address->contains(u'\r') || address->contains(u'\n'))
            continue;
        QString label = entry.first(entry.indexOf(u'$'));
        label.replace(u'\r', u' ');
        label.replace(u'\n', u' ');
        text += u"#EXTINF:-1,"_s + label + u'\n' + *address + u'\n';
    }
    return text;
}

QString playlistPath(const QString &programFolder, const QString &title)
{
    QString name = title;
    textfile::CleanFileName(name);
    // No file name can hold a NUL; left in, it would cut the path short.
    name.remove(QChar(u'\0'));
    return programFolder + u"/List/"_s + name + u".m3u8"_s;
}

Expected<void> writePlaylist(const QString &path, const QStringList &entries)
{
    const auto failed = [&path](const QString &detail) {
        return Failure{u"无法写入 "_s + QFileInfo(path).fileName() + u": "_s + detail};
    };
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return failed(u"文件名不合法"_s);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return failed(info.isDir() ? u"同名的文件夹已存在"_s : u"这不是一个普通文件"_s);

    const QByteArray bytes = playlistText(entries).toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // The buffer is flushed and checked before the commit: a write that fails
    // while the file closes would otherwise go unnoticed.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(why);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

Expected<QString> exportPlaylist(const QString &programFolder, const QString &title, const QStringList &entries)
{
    const QString path = playlistPath(programFolder, title);
    const Expected<void> written = writePlaylist(path, entries);
    if (written)
        return path;

    QString shown = QFileInfo(path).fileName();
    if (shown.size() > 40)
        shown = shown.first(31) + u"….m3u8"_s;
    return Failure{u"无法导出 M3U 播放列表 "_s + shown + u"："_s
                   + library_detail::whyWriteFailed(path, written.error(), true)};
}

} // namespace m3u
