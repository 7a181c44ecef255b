/*
 * Loads the INI settings file once into a flat map whose keys are "section/key" and keeps every
 * later change in that map until save(). When the file exists but is not a regular file, cannot be
 * read, is not UTF-8 text or fails QSettings' parse, the map stays empty and a one-line notice
 * records why. whyUnreadable() also hands back the file's bytes, which the constructor checks for
 * a byte-order mark before QSettings reads them. Getters parse the stored text against a fallback.
 * save() checks for a folder or a read-only file first, then rewrites the whole file from the map.
 */
#include "appsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The three-byte mark that startsWith() detects and sliced() cuts off in the constructor.
constexpr QByteArrayView kBom = "\xEF\xBB\xBF";

// Why the file cannot be taken as settings: not a file, unreadable, or not
// UTF-8 text. Empty when it can (or does not exist).
QString whyUnreadable(const QString &path, QByteArray &bytes)
{
    const QFileInfo info(path);
    // A missing file gives no reason and leaves `bytes` empty; the constructor treats that as
    // empty settings with no notice.
    if (!info.exists())
        return {};
    if (!info.isFile())
        return u"它不是一个普通文件"_s;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return u"无法读取："_s + file.errorString();
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return u"无法读取："_s + file.errorString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // A NUL is rejected as well, even though UTF-8 can encode it, so a binary file that happens to
    // decode is still refused.
    if (utf8.hasError() || text.contains(QChar(u'\0')))
        return u"它不是 UTF-8 文本"_s;
    return {};
}

// Root writes files whatever their mode bits say; a file the user marked
// read-only is still left alone.
bool markedReadOnly(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // The mode bits only: the "user" permission asks the system, which lets root write.
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Mode 0444 has no write bit and gives true, so save() refuses; 0644 gives false even for
    // another user's file.
    return !(info.permissions() & anyWrite);
}

QString noticeFor(const QString &path, const QString &why)
{
    return u"设置文件 "_s + QFileInfo(path).fileName() + u" 已损坏（"_s + why + u"），已改用默认设置。"_s;
}

} // namespace

AppSettings::AppSettings(const QString &path) : m_path(path)
{
    QByteArray bytes;
    if (const QString why = whyUnreadable(path, bytes); !why.isEmpty()) {
        m_notice = noticeFor(path, why);
        return;
    }
    // Reached only when the bytes were readable or the file is missing: a first run starts empty
    // and shows no notice.
    if (!QFileInfo::exists(path))
        return;
    // QSettings would take a byte-order mark (as some editors write) for part
    // of the first line; it reads a copy without one.
    QTemporaryFile withoutBom(QDir::tempPath() + u"/morlavi-XXXXXX.ini"_s);
    QString readPath = path;
    if (bytes.startsWith(kBom)) {
        const QByteArray rest = bytes.sliced(kBom.size());
        // A short write or a failed flush would hand QSettings a truncated copy, so either one
        // marks the file unreadable.
        if (!withoutBom.open() || withoutBom.write(rest) != rest.size() || !withoutBom.flush()) {
            m_notice = noticeFor(path, u"无法读取"_s);
            return;
        }
        // Closed so that QSettings opens the finished copy by its name.
        withoutBom.close();
        readPath = withoutBom.fileName();
    }
    QSettings settings(readPath, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    // Checked after allKeys() has read the file; on any error no key is copied, so a damaged file
    // counts as empty.
    if (settings.status() != QSettings::NoError) {
        m_notice = noticeFor(path, settings.status() == QSettings::FormatError ? u"格式错误"_s : u"无法读取"_s);
        return;
    }
    for (const QString &key : keys)
        m_values.insert(key, settings.value(key));
}

QString AppSettings::filePath(const QString &programFolder)
{
    return programFolder + u"/morlavi.ini"_s;
}

QString AppSettings::keyOf(const QString &section, const QString &key)
{
    // "Player"/"program" gives "Player/program", the group/key form that QSettings' allKeys()
    // returns for INI files.
    return section + u'/' + key;
}

bool AppSettings::contains(const QString &section, const QString &key) const
{
    return m_values.contains(keyOf(section, key));
}

QString AppSettings::text(const QString &section, const QString &key, const QString &fallback) const
{
    const auto found = m_values.constFind(keyOf(section, key));
    if (found == m_values.cend())
        return fallback;
    // An unquoted value with commas reads as a list of its pieces.
    if (found->typeId() == QMetaType::QStringList)
        return found->toStringList().join(u", "_s);
    return found->toString();
}

int AppSettings::integer(const QString &section, const QString &key, int fallback) const
{
    bool ok = false;
    // Goes through text() with an empty fallback: " 42 " gives 42, while "abc", a missing key or a
    // value beyond int gives `fallback`.
    const int value = text(section, key).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool AppSettings::flag(const QString &section, const QString &key, bool fallback) const
{
    // "TRUE" or " 1 " gives true; "yes", an empty value or a missing key gives `fallback`.
    const QString value = text(section, key).trimmed().toLower();
    if (value == u"true"_s || value == u"1"_s)
        return true;
    if (value == u"false"_s || value == u"0"_s)
        return false;
    return fallback;
}

void AppSettings::setText(const QString &section, const QString &key, const QString &value)
{
    // Every setter stores text, and insert() replaces any earlier value under the same key.
    m_values.insert(keyOf(section, key), value);
}

void AppSettings::setInteger(const QString &section, const QString &key, int value)
{
    setText(section, key, QString::number(value));
}

void AppSettings::setFlag(const QString &section, const QString &key, bool value)
{
    setText(section, key, value ? u"true"_s : u"false"_s);
}

void AppSettings::remove(const QString &section, const QString &key)
{
    m_values.remove(keyOf(section, key));
}

Expected<void> AppSettings::save() const
{
    const QString name = QFileInfo(m_path).fileName();
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile())
        return Failure{u"无法保存设置 "_s + name + u"：同名的文件夹已存在"_s};
    if (markedReadOnly(m_path))
        return Failure{u"无法保存设置 "_s + name + u"：文件是只读的"_s};

    QSettings settings(m_path, QSettings::IniFormat);
    // Cleared first so that keys removed from the map also leave the file.
    settings.clear();
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        settings.setValue(it.key(), it.value());
    // sync() writes at this point; its outcome is known only through status().
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return Failure{u"无法保存设置 "_s + name + u"：无法写入文件或其文件夹"_s};
    // A format error falls through to the message after the switch.
    case QSettings::FormatError:
        break;
    }
    return Failure{u"无法保存设置 "_s + name + u"：格式错误"_s};
}
