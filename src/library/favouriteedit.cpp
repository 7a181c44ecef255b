#include "favouriteedit.h"

#include "favourites.h"
#include "text/textfile.h"
#include "writefailure.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace favourites {

namespace {

constexpr QByteArrayView kBom = "\xEF\xBB\xBF";

// One line of a text file as bytes: its text and its line end (CR LF, a lone
// CR, or nothing for a last line left open).
struct RawLine
{
    QByteArray text;
    QByteArray end;
};

struct RawFile
{
    QByteArray bom;
    QList<RawLine> lines;
};

// Splits as the favourites are read: a line ends at CR LF or at a lone CR.
RawFile splitLines(const QByteArray &data)
{
    RawFile file;
    QByteArrayView rest(data);
    if (rest.startsWith(kBom)) {
        file.bom = kBom.toByteArray();
        rest = rest.sliced(kBom.size());
    }
    qsizetype pos = 0;
    const qsizetype n = rest.size();
    while (pos < n) {
        const qsizetype cr = rest.indexOf('\r', pos);
        if (cr < 0) {
            file.lines.append({rest.sliced(pos).toByteArray(), {}});
            break;
        }
        const bool crlf = cr + 1 < n && rest.at(cr + 1) == '\n';
        file.lines.append({rest.sliced(pos, cr - pos).toByteArray(), crlf ? "\r\n"_ba : "\r"_ba});
        pos = cr + (crlf ? 2 : 1);
    }
    return file;
}

QByteArray joinLines(const RawFile &file)
{
    QByteArray data = file.bom;
    for (const RawLine &line : file.lines)
        data += line.text + line.end;
    return data;
}

// Splits a file from elsewhere into its lines: a line ends at CR LF, a lone
// LF or a lone CR, whatever system wrote it. A byte-order mark is dropped.
QList<QByteArrayView> splitAnyLines(QByteArrayView data)
{
    if (data.startsWith(kBom))
        data = data.sliced(kBom.size());
    QList<QByteArrayView> lines;
    qsizetype pos = 0;
    const qsizetype n = data.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && data.at(end) != '\r' && data.at(end) != '\n')
            ++end;
        lines.append(data.sliced(pos, end - pos));
        if (end < n && data.at(end) == '\r' && end + 1 < n && data.at(end + 1) == '\n')
            ++end;
        pos = end + 1;
    }
    return lines;
}

// The whole file; a file of more than `limit` bytes is a failure that says so.
Expected<QByteArray> readAll(const QString &path, const QString &what, qint64 limit = -1)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QByteArray();
    if (!info.isFile())
        return Failure{u"无法读取"_s + what + u"：这不是一个普通文件"_s};
    const auto tooBig = [&] {
        return Failure{u"无法读取"_s + what + u"：文件大于 "_s + QString::number(limit / (1024 * 1024)) + u" MB"_s};
    };
    if (limit >= 0 && info.size() > limit)
        return tooBig();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{u"无法读取"_s + what + u"："_s + file.errorString()};
    // The file may have grown since its size was asked.
    QByteArray data = limit >= 0 ? file.read(limit + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Failure{u"无法读取"_s + what + u"："_s + file.errorString()};
    if (limit >= 0 && data.size() > limit)
        return tooBig();
    return data;
}

// The favourites file as it is while `lock` is held; a lock that could not be
// had is a failure that starts with `what`.
Expected<QByteArray> readLocked(const FavouritesLock &lock, const QString &path, const QString &what)
{
    if (!lock.isLocked())
        return Failure{what + u"："_s + lock.error()};
    return readAll(path, u"收藏夹文件 histoy.dat"_s);
}

// Replaces the file with `bytes` in one step. The reason starts with `what`.
Expected<void> replaceFile(const QString &path, const QByteArray &bytes, const QString &what)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return Failure{what + u"：文件名不合法"_s};
    if (library_detail::markedReadOnly(path))
        return Failure{what + u"：文件是只读的"_s};
    const Expected<void> written = textfile::writeFileAtomically(path, bytes);
    if (!written)
        return Failure{what + u"："_s + library_detail::whyWriteFailed(path, written.error(), true)};
    return {};
}

// Whether a line holds the four columns of a record line.
bool isRecordLine(const QString &line)
{
    return line.count(u"--"_s) >= 3;
}

} // namespace

Expected<qsizetype> removeKept(const QString &programFolder, const QList<KeptHit> &hits)
{
    const QString what = u"无法从收藏夹删除"_s;
    if (hits.isEmpty())
        return qsizetype(0);
    const QString path = filePath(programFolder);
    const FavouritesLock lock(path);
    const Expected<QByteArray> data = readLocked(lock, path, what);
    if (!data)
        return data.error();
    RawFile file = splitLines(data.value());

    QList<bool> removed(file.lines.size(), false);
    for (const KeptHit &hit : hits) {
        if (hit.line < 0 || hit.line >= file.lines.size()
            || rowFromRecordLine(textfile::decodeLine(file.lines.at(hit.line).text)) != hit.row)
            return Failure{what + u"：收藏夹文件已被改动，请重新打开收藏夹"_s};
        removed[hit.line] = true;
    }

    RawFile kept{file.bom, {}};
    qsizetype count = 0;
    for (qsizetype i = 0; i < file.lines.size(); ++i) {
        if (removed.at(i))
            ++count;
        else
            kept.lines.append(file.lines.at(i));
    }
    if (const Expected<void> written = replaceFile(path, joinLines(kept), what); !written)
        return written.error();
    return count;
}

Expected<qsizetype> exportKept(const QString &programFolder, const QString &target)
{
    const QString what = u"无法导出收藏夹"_s;
    const Expected<QByteArray> data = readAll(filePath(programFolder), u"收藏夹文件 histoy.dat"_s);
    if (!data)
        return data.error();
    const RawFile file = splitLines(data.value());
    QByteArray bytes;
    qsizetype count = 0;
    for (const RawLine &line : file.lines) {
        if (line.text.isEmpty())
            continue;
        bytes += line.text + "\r\n";
        ++count;
    }
    if (count == 0)
        return Failure{what + u"：您的收藏夹是空的!"_s};
    if (const Expected<void> written = replaceFile(target, bytes, what); !written)
        return written.error();
    return count;
}

Expected<ImportCount> importKept(const QString &programFolder, const QString &source)
{
    const QString what = u"无法导入收藏夹"_s;
    if (!QFileInfo::exists(source))
        return Failure{what + u"：文件 "_s + QFileInfo(source).fileName() + u" 不存在"_s};
    const QFileInfo info(source);
    if (info.isFile() && info.size() > kMaxImportBytes)
        return Failure{what + u"：文件 "_s + info.fileName() + u" 大于 8 MB"_s};
    const Expected<QByteArray> incoming = readAll(source, u"文件 "_s + info.fileName(), kMaxImportBytes);
    if (!incoming)
        return incoming.error();

    const QString path = filePath(programFolder);
    const FavouritesLock lock(path);
    const Expected<QByteArray> data = readLocked(lock, path, what);
    if (!data)
        return data.error();

    QSet<QString> known;
    for (const RawLine &line : splitLines(data.value()).lines)
        known.insert(textfile::decodeLine(line.text));

    ImportCount count;
    QByteArray added;
    for (const QByteArrayView line : splitAnyLines(incoming.value())) {
        const QString record = storedForm(textfile::decodeLine(line));
        if (!isRecordLine(record)) {
            ++count.notRecords;
        } else if (known.contains(record)) {
            ++count.alreadyKept;
        } else {
            known.insert(record);
            added += record.toUtf8() + "\r\n";
            ++count.added;
        }
    }
    if (count.added == 0)
        return count;

    QByteArray bytes = data.value();
    // A last line left open would be glued to the first new one.
    if (!bytes.isEmpty() && bytes != kBom && !bytes.endsWith('\r') && !bytes.endsWith("\r\n"))
        bytes += "\r\n";
    bytes += added;
    if (const Expected<void> written = replaceFile(path, bytes, what); !written)
        return written.error();
    return count;
}

} // namespace favourites
