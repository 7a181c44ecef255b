/*
 * Favourites and playlist flows: each hands its file work to the favourites, playlist or M3U code
 * and turns the outcome or error reason into a message box over the parent. Flows that show a
 * modal box or file picker first hold a QPointer to the parent and stop when it was destroyed
 * meanwhile.
 */
#include "libraryflows.h"

#include "app/desktop/desktopseams.h"
#include "app/desktop/msgbox.h"

#include "library/favourites.h"
#include "library/m3uexport.h"
#include "library/playlist.h"

#include <QDir>
#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace libraryflows {

void addToFavourites(QWidget *parent, const QString &programFolder, const QString &record)
{
    const favourites::AddResult result = favourites::addRecord(programFolder, record);
    // Only Added and Failed are told; any other outcome of addRecord passes without a box.
    if (result.outcome == favourites::AddOutcome::Added)
        MsgBox::show(parent, u"您的影片已成功收录到了收藏夹中。"_s, u"系统提示"_s, MsgBox::Icon::Question);
    else if (result.outcome == favourites::AddOutcome::Failed)
        MsgBox::show(parent, u"加入收藏夹失败。\r\n"_s + result.error, u"系统提示"_s, MsgBox::Icon::Warning);
}

std::optional<QList<ResultRow>> favouritesToShow(QWidget *parent, const QString &programFolder)
{
    std::optional<QList<ResultRow>> rows = favourites::readFavourites(programFolder);
    // An empty favourites file comes back as nullopt, which the caller still gets after the box
    // has closed.
    if (!rows)
        MsgBox::show(parent, u"您的收藏夹是空的!"_s, u"系统提示"_s, MsgBox::Icon::Question);
    return rows;
}

bool confirmPlaylist(QWidget *parent)
{
    // Only Yes counts as going on; any other answer gives false.
    return MsgBox::show(parent, u"生成的播放列表仅适用于[Potplayer]播放器，是否继续?"_s, u"提示"_s,
                        MsgBox::Icon::Question, MsgBox::Buttons::YesNo)
           == MsgBox::Answer::Yes;
}

namespace {

// Tells how a playlist export went: `done` on success, the reason otherwise.
void reportPlaylist(QWidget *parent, const Expected<QString> &written, const QString &done)
{
    // On failure the error's reason follows the fixed text on a new line.
    if (written)
        MsgBox::show(parent, done, u"系统提示"_s, MsgBox::Icon::Question);
    else
        MsgBox::show(parent, u"播放列表生成失败。\r\n"_s + written.error().reason, u"系统提示"_s,
                     MsgBox::Icon::Warning);
}

} // namespace

void writePlaylist(QWidget *parent, const QString &programFolder, const QString &title, const QStringList &entries)
{
    reportPlaylist(parent, exportPlaylist(programFolder, title, entries),
                   u"播放列表生成成功，已保存在当前目录的[List]文件夹里。"_s);
}

void exportM3u(QWidget *parent, const QString &programFolder, const QString &title, const QStringList &entries)
{
    reportPlaylist(parent, m3u::exportPlaylist(programFolder, title, entries),
                   u"M3U 播放列表生成成功，已保存在当前目录的[List]文件夹里。"_s);
}

bool removeFavourites(QWidget *parent, const QString &programFolder, const QList<favourites::KeptHit> &hits)
{
    if (hits.isEmpty())
        return false;
    // The question box is modal and runs its own event loop, during which the parent may be
    // destroyed; removal goes ahead only while it lives.
    const QPointer<QWidget> alive(parent);
    // One hit is named in the question; three hits give "确定要从收藏夹删除选中的 3 项吗?".
    const QString question = hits.size() == 1 ? u"确定要从收藏夹删除“"_s + hits.first().row.name + u"”吗?"_s
                                              : u"确定要从收藏夹删除选中的 %1 项吗?"_s.arg(hits.size());
    if (MsgBox::show(parent, question, u"系统提示"_s, MsgBox::Icon::Question, MsgBox::Buttons::YesNo)
            != MsgBox::Answer::Yes
        || !alive)
        return false;
    const Expected<qsizetype> removed = favourites::removeKept(programFolder, hits);
    if (!removed) {
        MsgBox::show(parent, u"从收藏夹删除失败，收藏夹没有改动。\r\n"_s + removed.error().reason, u"系统提示"_s,
                     MsgBox::Icon::Warning);
        return false;
    }
    // A removal that worked but matched no line gives false without a box, so no reload follows.
    return removed.value() > 0;
}

void exportFavourites(QWidget *parent, const QString &programFolder)
{
    const QPointer<QWidget> alive(parent);
    const QString target =
        desktop::pickFile(parent, desktop::Pick::Save, u"导出收藏夹"_s, QDir::homePath() + u"/favourites.dat"_s,
                          u"收藏夹 (*.dat);;所有文件 (*)"_s);
    // An empty path means the picker was cancelled.
    if (target.isEmpty() || !alive)
        return;
    const Expected<qsizetype> written = favourites::exportKept(programFolder, target);
    // A failure shows its reason; zero hits written is told as an empty favourites list, otherwise
    // the count is shown.
    if (!written)
        MsgBox::show(parent, u"导出收藏夹失败。\r\n"_s + written.error().reason, u"系统提示"_s, MsgBox::Icon::Warning);
    else if (written.value() == 0)
        MsgBox::show(parent, u"您的收藏夹是空的!"_s, u"系统提示"_s, MsgBox::Icon::Question);
    else
        MsgBox::show(parent, u"已导出 %1 项收藏。"_s.arg(written.value()), u"系统提示"_s, MsgBox::Icon::Question);
}

bool importFavourites(QWidget *parent, const QString &programFolder)
{
    const QPointer<QWidget> alive(parent);
    const QString source = desktop::pickFile(parent, desktop::Pick::Open, u"导入收藏夹"_s, QDir::homePath(),
                                             u"收藏夹 (*.dat *.txt);;所有文件 (*)"_s);
    if (source.isEmpty() || !alive)
        return false;
    const Expected<favourites::ImportCount> imported = favourites::importKept(programFolder, source);
    if (!imported) {
        MsgBox::show(parent, u"导入收藏夹失败。\r\n"_s + imported.error().reason, u"系统提示"_s, MsgBox::Icon::Warning);
        return false;
    }
    // E.g. 5 added and 2 already kept give "已导入 5 项收藏。" and a second line naming the 2 not
    // imported again.
    QString text = u"已导入 %1 项收藏。"_s.arg(imported.value().added);
    if (imported.value().alreadyKept > 0)
        text += u"\r\n%1 项已在收藏夹中，没有重复导入。"_s.arg(imported.value().alreadyKept);
    MsgBox::show(parent, text, u"系统提示"_s, MsgBox::Icon::Question);
    // True only when something new was added.
    return imported.value().added > 0;
}

} // namespace libraryflows
