#include "favourites.h"

#include "text/mod_config.h"
#include "writefailure.h"

#include <QFile>
#include <QFileInfo>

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
    // Files and folders alike pass this test; a folder then reads as empty
    // and fails to be written.
    if (QFileInfo::exists(path) && holdsLine(Mod_Config::ReadTextFile(path), stored))
        return {AddOutcome::Nothing, {}};

    const QString text = lastLineIsOpen(path) ? u"\r\n"_s + stored : stored;
    const Expected<void> written = Mod_Config::WriteTextFile(path, text, Mod_Config::Append);
    if (!written) {
        return {AddOutcome::Failed,
                u"无法写入收藏夹文件 histoy.dat："_s
                    + library_detail::whyWriteFailed(path, written.error(), false)};
    }
    return {AddOutcome::Added, {}};
}

std::optional<QList<ResultRow>> readFavourites(const QString &programFolder)
{
    const QString path = filePath(programFolder);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QString content = Mod_Config::ReadTextFile(path);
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
    ResultRow row;
    QString *const columns[] = {&row.name, &row.category, &row.updateTime, &row.link};
    qsizetype pos = 0;
    for (QString *column : columns) {
        const qsizetype end = line.indexOf(separator, pos);
        *column = line.mid(pos, end < 0 ? -1 : end - pos);
        if (end < 0)
            break;
        pos = end + separator.size();
    }
    return row;
}

} // namespace favourites
