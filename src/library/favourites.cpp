#include "favourites.h"

#include "text/textfile.h"
#include "writefailure.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

using namespace Qt::Literals::StringLiterals;

namespace favourites {

namespace {

constexpr QStringView kLineBreak = u"\r\n";

// Whether `content` (lines joined by CR LF) holds a line equal to `line`.
// One pass over the content.
bool holdsLine(QStringView content, QStringView line)
{
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = content.indexOf(kLineBreak, pos);
        const qsizetype length = (end < 0 ? content.size() : end) - pos;
        if (length == line.size() && content.sliced(pos, length) == line)
            return true;
        if (end < 0)
            return false;
        pos = end + kLineBreak.size();
    }
}

// Whether the file's last line still lacks its line end (a file written by
// hand, or with LF line ends, which this program reads as part of the line).
// A record appended there would be glued onto that line.
bool lastLineIsOpen(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size == 0)
        return false;
    if (size == 3 && file.peek(3) == "\xEF\xBB\xBF")
        return false; // a byte-order mark alone: no line yet
    if (!file.seek(size - 1))
        return false;
    char last = 0;
    if (!file.getChar(&last))
        return false;
    // CR LF and a lone CR both end a line.
    return last != '\r' && !(last == '\n' && size >= 2 && file.seek(size - 2) && file.peek(1) == "\r");
}

} // namespace

QString filePath(const QString &programFolder)
{
    return programFolder + u"/histoy.dat"_s;
}

QString lockPath(const QString &favouritesFile)
{
    return favouritesFile + u".lock"_s;
}

FavouritesLock::FavouritesLock(const QString &favouritesFile, std::chrono::milliseconds wait)
    : m_lock(lockPath(favouritesFile))
{
    // A copy that ended without letting go leaves its lock behind; QLockFile
    // takes such a lock over once its owner is gone.
    if (m_lock.tryLock(wait))
        return;
    const QString lockName = QFileInfo(lockPath(favouritesFile)).fileName();
    switch (m_lock.error()) {
    case QLockFile::LockFailedError:
        m_error = u"另一个程序正在写入收藏夹，请稍后再试"_s;
        break;
    case QLockFile::PermissionError:
        m_error = u"无法建立锁文件 "_s + lockName + u"，文件夹 "_s
                  + QFileInfo(QFileInfo(favouritesFile).absolutePath()).fileName() + u" 不可写"_s;
        break;
    default:
        m_error = u"无法建立锁文件 "_s + lockName;
        break;
    }
}

QString storedForm(const QString &record)
{
    QString stored = record;
    stored.replace(u'\r', u' ');
    stored.replace(u'\n', u' ');
    return stored;
}

AddResult addRecord(const QString &programFolder, const QString &currentRecord)
{
    if (currentRecord.isEmpty())
        return {AddOutcome::Nothing, {}};

    const QString path = filePath(programFolder);
    const QString stored = storedForm(currentRecord);
    // Root writes whatever the mode bits say; a folder or file marked
    // read-only is left alone all the same, and no lock is made in the folder.
    if (library_detail::markedReadOnly(programFolder)) {
        return {AddOutcome::Failed,
                u"无法写入收藏夹文件 histoy.dat：文件夹 "_s + QFileInfo(programFolder).fileName() + u" 是只读的"_s};
    }
    if (QFileInfo(path).isFile() && library_detail::markedReadOnly(path))
        return {AddOutcome::Failed, u"无法写入收藏夹文件 histoy.dat：文件是只读的"_s};
    const FavouritesLock lock(path);
    if (!lock.isLocked())
        return {AddOutcome::Failed, u"无法写入收藏夹文件 histoy.dat："_s + lock.error()};
    // Files and folders alike pass this test; a folder then reads as empty
    // and fails to be written.
    if (QFileInfo::exists(path) && holdsLine(textfile::ReadTextFile(path), stored))
        return {AddOutcome::Nothing, {}};

    const QString text = lastLineIsOpen(path) ? u"\r\n"_s + stored : stored;
    const Expected<void> written = textfile::WriteTextFile(path, text, textfile::Append);
    if (!written) {
        return {AddOutcome::Failed,
                u"无法写入收藏夹文件 histoy.dat："_s + library_detail::whyWriteFailed(path, written.error(), false)};
    }
    return {AddOutcome::Added, {}};
}

std::optional<QList<ResultRow>> readFavourites(const QString &programFolder)
{
    const QString path = filePath(programFolder);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString content = textfile::ReadTextFile(path);
    if (content.isEmpty())
        return std::nullopt;

    QList<ResultRow> rows;
    rows.reserve(content.count(kLineBreak) + 1);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = content.indexOf(kLineBreak, pos);
        const QString line = content.mid(pos, end < 0 ? -1 : end - pos);
        rows.append(rowFromRecordLine(line));
        if (end < 0)
            break;
        pos = end + kLineBreak.size();
    }
    return rows;
}

ResultRow rowFromRecordLine(const QString &line)
{
    static constexpr QStringView separator = u"--";
    // Where the pieces begin; each one ends two characters before the next
    // begins, the last at the end of the line.
    QList<qsizetype> starts{0};
    for (qsizetype end = line.indexOf(separator); end >= 0; end = line.indexOf(separator, starts.last()))
        starts.append(end + separator.size());
    const auto piece = [&](qsizetype k) {
        const qsizetype from = starts.at(k);
        return k + 1 < starts.size() ? line.sliced(from, starts.at(k + 1) - separator.size() - from)
                                     : line.sliced(from);
    };

    ResultRow row;
    QString *const columns[] = {&row.name, &row.category, &row.updateTime, &row.link};
    // A name holding "--" takes every piece before the last three.
    const qsizetype nameEnd = qMax<qsizetype>(1, starts.size() - 3);
    row.name = nameEnd < starts.size() ? line.first(starts.at(nameEnd) - separator.size()) : line;
    for (qsizetype k = nameEnd, column = 1; k < starts.size() && column < 4; ++k, ++column)
        *columns[column] = piece(k);
    return row;
}

} // namespace favourites
