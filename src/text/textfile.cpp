#include "textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

// The core library is static, so its resources reach the program only when
// something asks for them by name.
static void initCoreResources()
{
    Q_INIT_RESOURCE(core);
}

namespace textfile {

namespace {

QString fileError(const QString &what, const QString &path, const QString &detail)
{
    return what + u' ' + QFileInfo(path).fileName() + u": "_s + detail;
}

// The file system cuts a path at its first NUL: such a path would name a
// different file than the one asked for.
bool isBrokenPath(const QString &path)
{
    return path.isEmpty() || path.contains(QChar(u'\0'));
}

// Writes all bytes into the save file and takes them to disk. QSaveFile::commit
// does not notice a buffered write that fails while it closes, so the buffer is
// flushed (and checked) before the commit.
Expected<void> commitAll(QSaveFile &file, const QString &path, QByteArrayView bytes)
{
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return Failure{fileError(u"无法写入"_s, path, why)};
    }
    if (!file.commit())
        return Failure{fileError(u"无法写入"_s, path, file.errorString())};
    return {};
}

} // namespace

QString CleanFileName(QString &fileName)
{
    static constexpr char16_t forbidden[] = u"\\/:*?<>|\"";
    QString cleaned;
    cleaned.reserve(fileName.size());
    for (const QChar c : std::as_const(fileName)) {
        bool bad = false;
        for (const char16_t f : forbidden) {
            if (f != 0 && c.unicode() == f) {
                bad = true;
                break;
            }
        }
        if (!bad)
            cleaned += c;
    }
    fileName = cleaned;
    return cleaned;
}

QString decodeLine(QByteArrayView lineBytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(lineBytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    if (gb.isValid()) {
        QString legacy = gb(lineBytes);
        if (!gb.hasError())
            return legacy;
    }
    return text;
}

QString ReadTextFile(const QString &filePath)
{
    QFile file(filePath);
    if (!QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    file.close();
    if (data.isEmpty())
        return {};

    QByteArrayView rest(data);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);

    QString text;
    text.reserve(rest.size());
    qsizetype pos = 0;
    const qsizetype n = rest.size();
    while (pos < n) {
        qsizetype cr = rest.indexOf('\r', pos);
        const qsizetype lineEnd = cr < 0 ? n : cr;
        text += decodeLine(rest.sliced(pos, lineEnd - pos));
        text += u"\r\n"_s;
        if (cr < 0)
            break;
        pos = cr + 1;
        if (pos < n && rest.at(pos) == '\n')
            ++pos;
    }
    text.chop(2);
    return text;
}

Expected<void> WriteTextFile(const QString &filePath, const QString &text, WriteMode mode)
{
    if (isBrokenPath(filePath))
        return Failure{fileError(u"无法写入"_s, filePath, u"文件名不合法"_s)};
    const QByteArray bytes = text.toUtf8() + "\r\n";
    const QFileInfo info(filePath);
    if (info.exists() && !info.isFile()) {
        // A folder, a device or a pipe in the file's place: never write into it.
        return Failure{
            fileError(u"无法写入"_s, filePath, info.isDir() ? u"同名的文件夹已存在"_s : u"这不是一个普通文件"_s)};
    }
    if (mode == Replace)
        return writeFileAtomically(filePath, bytes);
    if (mode == Append) {
        QFile file(filePath);
        // Unbuffered, so a failed write leaves nothing pending that could
        // reach the file after it has been cut back.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return Failure{fileError(u"无法写入"_s, filePath, file.errorString())};
        // The size right before this write: a cut-back never goes below it.
        const qint64 before = file.size();
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        if (!written) {
            const QString why = file.errorString();
            // Take back whatever part of the line reached the disk, so the
            // file ends as it did before.
            file.resize(before);
            return Failure{fileError(u"无法写入"_s, filePath, why)};
        }
        file.close();
        if (file.error() != QFileDevice::NoError) {
            file.resize(before);
            return Failure{fileError(u"无法写入"_s, filePath, file.errorString())};
        }
        return {};
    }
    return Failure{u"未知的写入方式"_s};
}

Expected<void> SaveResource(const QString &filePath, int resourceId)
{
    static const bool resourcesReady = (initCoreResources(), true);
    Q_UNUSED(resourcesReady);
    QFile resource(u":/CUSTOM/"_s + QString::number(resourceId));
    if (!resource.open(QIODevice::ReadOnly))
        return Failure{u"程序中没有资源 "_s + QString::number(resourceId)};
    return writeFileAtomically(filePath, resource.readAll());
}

Expected<void> writeFileAtomically(const QString &filePath, QByteArrayView bytes)
{
    if (isBrokenPath(filePath))
        return Failure{fileError(u"无法写入"_s, filePath, u"文件名不合法"_s)};
    const QFileInfo info(filePath);
    if (info.exists() && !info.isFile()) {
        // A folder, a device or a pipe in the file's place: never write into it.
        return Failure{
            fileError(u"无法写入"_s, filePath, info.isDir() ? u"同名的文件夹已存在"_s : u"这不是一个普通文件"_s)};
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{fileError(u"无法写入"_s, filePath, file.errorString())};
    return commitAll(file, filePath, bytes);
}

} // namespace textfile
