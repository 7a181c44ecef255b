/*
 * Builds PotPlayer .dpl playlist text, three numbered lines per play entry after a two-line
 * header, and writes it to a file under "List" named after the title. This format and the M3U
 * export both take their paths from listFilePath, and shownListFileName shortens those paths for
 * error messages.
 */
#include "playlist.h"

#include "sources/playentry.h"
#include "text/textfile.h"
#include "writefailure.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every CR and every LF becomes a space, so that a value stays on its line.
QString onOneLine(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    return value;
}

} // namespace

QString MakeDplEntry(int number, const QString &entry)
{
    const QString n = QString::number(number);
    const std::optional<PlayEntry> read = PlayEntry::fromLine(entry);
    const QString label = onOneLine(read ? read->label : entry);
    const QString address = onOneLine(read ? read->address : QString());
    return n + u"*file*"_s + address + u"\r\n"_s + n + u"*title*"_s + label + u"\r\n"_s + n + u"*played*0\r\n"_s;
}

QString playlistText(const QStringList &entries)
{
    QString text = u"DAUMPLAYLIST\r\ntopindex=0\r\n"_s;
    // Entries are numbered from 1 in list order, so the entry at index k carries the number k + 1.
    for (qsizetype k = 0; k < entries.size(); ++k)
        text += MakeDplEntry(int(k + 1), entries.at(k));
    return text;
}

QString listFilePath(const QString &programFolder, const QString &title, QStringView extension)
{
    QString name = title;
    textfile::CleanFileName(name);
    // No file name can hold a NUL; left in, it would cut the path short.
    name.remove(QChar(u'\0'));
    return programFolder + u"/List/"_s + name + extension;
}

QString shownListFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString extension = u'.' + info.suffix();
    if (name.size() <= 40)
        return name;
    // Example: a 50-character name ending in ".dpl" keeps its first 32 characters, then the
    // ellipsis and ".dpl", 37 characters in all.
    return name.first(36 - extension.size()) + u'…' + extension;
}

QString playlistPath(const QString &programFolder, const QString &title)
{
    return listFilePath(programFolder, title, u".dpl");
}

Expected<QString> exportPlaylist(const QString &programFolder, const QString &title, const QStringList &entries)
{
    const QString path = playlistPath(programFolder, title);
    const Expected<void> written = textfile::WriteTextFile(path, playlistText(entries), textfile::Replace);
    if (written)
        return path;

    return Failure{u"无法生成播放列表 "_s + shownListFileName(path) + u"："_s
                   + library_detail::whyWriteFailed(path, written.error(), true)};
}
