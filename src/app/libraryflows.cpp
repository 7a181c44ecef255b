/*
 * Wraps the favourites and playlist operations in the dialogs that report their outcome to the
 * user. Each function calls the matching library routine with the program folder, then shows a
 * notice on success and a warning on failure, with the routine's own error text added after a line
 * break. The playlist needs two steps: confirmPlaylist asks first, and writePlaylist only exports
 * and reports.
 */
#include "libraryflows.h"

#include "msgbox.h"

#include "library/favourites.h"
#include "library/playlist.h"

using namespace Qt::Literals::StringLiterals;

namespace libraryflows {

void addToFavourites(QWidget *parent, const QString &programFolder, const QString &record)
{
    const favourites::AddResult result = favourites::addRecord(programFolder, record);
    // Only the Added and Failed outcomes produce a message; any other outcome returns silently.
    if (result.outcome == favourites::AddOutcome::Added)
        MsgBox::show(parent, u"您的影片已成功收录到了收藏夹中。"_s, u"系统提示"_s, MsgBox::Icon::Question);
    else if (result.outcome == favourites::AddOutcome::Failed)
        MsgBox::show(parent, u"加入收藏夹失败。\r\n"_s + result.error, u"系统提示"_s, MsgBox::Icon::Warning);
}

std::optional<QList<ResultRow>> favouritesToShow(QWidget *parent, const QString &programFolder)
{
    std::optional<QList<ResultRow>> rows = favourites::readFavourites(programFolder);
    // An empty optional gets the empty-favourites notice and is still passed back, so the caller
    // shows nothing.
    if (!rows)
        MsgBox::show(parent, u"您的收藏夹是空的!"_s, u"系统提示"_s, MsgBox::Icon::Question);
    return rows;
}

bool confirmPlaylist(QWidget *parent)
{
    // Only a Yes answer returns true; No, or closing the box, counts as a refusal.
    return MsgBox::show(parent, u"生成的播放列表仅适用于[Potplayer]播放器，是否继续?"_s, u"提示"_s,
                        MsgBox::Icon::Question, MsgBox::Buttons::YesNo)
           == MsgBox::Answer::Yes;
}

void writePlaylist(QWidget *parent, const QString &programFolder, const QString &title, const QStringList &entries)
{
    const Expected<QString> written = exportPlaylist(programFolder, title, entries);
    if (written)
        MsgBox::show(parent, u"播放列表生成成功，已保存在当前目录的[List]文件夹里。"_s, u"系统提示"_s,
                     MsgBox::Icon::Question);
    else
        MsgBox::show(parent, u"播放列表生成失败。\r\n"_s + written.error().reason, u"系统提示"_s,
                     MsgBox::Icon::Warning);
}

} // namespace libraryflows
