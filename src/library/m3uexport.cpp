/*
 * Turns play entries into extended M3U text and writes it as UTF-8 in one step. exportPlaylist
 * takes its path from listFilePath, beside the .dpl playlists, and turns a write failure into a
 * message with the shortened file name.
 */
#include "m3uexport.h"

#include "playlist.h"

#include "sources/playentry.h"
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
        std::optional<PlayEntry> read = PlayEntry::fromLine(entry);
        // An address with a line break would split into two playlist lines, so such entries and
        // empty addresses are dropped rather than repaired.
        if (!read || read->address.isEmpty() || read->address.contains(u'\r') || read->address.contains(u'\n'))
            continue;
        QString &label = read->label;
        label.replace(u'\r', u' ');
        label.replace(u'\n', u' ');
        text += u"#EXTINF:-1,"_s + label + u'\n' + read->address + u'\n';
    }
    return text;
}

QString playlistPath(const QString &programFolder, const QString &title)
{
    return listFilePath(programFolder, title, u".m3u8");
}

Expected<void> writePlaylist(const QString &path, const QStringList &entries)
{
    // Encoded as UTF-8 with no byte-order mark in front.
    return textfile::writeFileAtomically(path, m3u::playlistText(entries).toUtf8());
}

Expected<QString> exportPlaylist(const QString &programFolder, const QString &title, const QStringList &entries)
{
    const QString path = m3u::playlistPath(programFolder, title);
    const Expected<void> written = writePlaylist(path, entries);
    if (written)
        return path;

    return Failure{u"无法导出 M3U 播放列表 "_s + shownListFileName(path) + u"："_s
                   + library_detail::whyWriteFailed(path, written.error(), true)};
}

} // namespace m3u
