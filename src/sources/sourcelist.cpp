/*
 * Reads, checks, writes and changes the JSON source-list file. parseSourceList validates each
 * entry with sourceFromJson and rejects the whole file on the first bad entry or repeated key.
 * sourceListBytes writes the one-line-per-source layout that parsing reads back. changeSourceList
 * holds a lock file, applies a change to the list currently in the file and saves it. loadSources
 * falls back to the default list and keeps a timestamped copy of a broken file.
 */
#include "sourcelist.h"

#include "sources/form/engines.h"
#include "text/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

// A JSON string literal of the text, quotes included.
QString jsonString(const QString &text)
{
    // Serialises a one-element array and strips its brackets, so QJsonDocument does the escaping.
    // The text a"b comes back as "a\"b", quotes included.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.sliced(1, array.size() - 2));
}

Failure entryFailure(const QString &what, const QString &problem)
{
    // `what` may be empty, as when the importer calls sourceFromJson; the message then starts with
    // the colon.
    return Failure{u"%1：%2"_s.arg(what, problem)};
}

} // namespace

QList<Source> defaultSources()
{
    QList<Source> list;
    // Makes one form source per engine, with the template equal to the engine index, all enabled.
    for (int engine = 0; engine < kFormTemplateCount; ++engine) {
        list.append(Source{QString::fromUtf16(kDefaultKeys[engine]), QString::fromUtf16(kDefaultNames[engine]),
                           SourceType::Form, engine, siteAddress(engine), true});
    }
    return list;
}

bool isBuiltIn(const Source &source)
{
    // Name is not compared, so a renamed default still counts as built-in. Any change to key,
    // type, template or address does not.
    for (int engine = 0; engine < kFormTemplateCount; ++engine) {
        if (source.key == QStringView(kDefaultKeys[engine]) && source.type == SourceType::Form
            && source.formTemplate == engine && source.api == siteAddress(engine))
            return true;
    }
    return false;
}

QString listFilePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QString::fromUtf16(kListFileName));
}

Expected<Source> sourceFromJson(const QJsonValue &entry, const QString &what)
{
    if (!entry.isObject())
        return entryFailure(what, u"不是一个对象"_s);
    const QJsonObject object = entry.toObject();
    Source source;

    const QJsonValue key = object.value(u"key"_s);
    // A key that is blank after trimming is rejected, but the stored key keeps its surrounding
    // spaces.
    if (!key.isString() || key.toString().trimmed().isEmpty())
        return entryFailure(what, u"key 应为非空文字"_s);
    source.key = key.toString();

    const QJsonValue name = object.value(u"name"_s);
    // A missing name takes the key, while null or a number is an error.
    if (name.isUndefined())
        source.name = source.key;
    else if (name.isString())
        source.name = name.toString();
    else
        return entryFailure(what, u"name 应为文字"_s);

    const QJsonValue type = object.value(u"type"_s);
    // The type name must match exactly in lower case, so "JSON" is rejected.
    const std::optional<SourceType> known = type.isString() ? typeFromName(type.toString()) : std::nullopt;
    if (!known)
        return entryFailure(what, u"type 只能是 form、json 或 xml"_s);
    source.type = *known;

    if (source.type == SourceType::Form) {
        const QJsonValue formTemplate = object.value(u"template"_s);
        // The template must be a whole number from 0 up to kFormTemplateCount minus one. A JSON
        // 1.0 passes as 1, while 1.5 or the string "1" fails. API sources skip this and keep
        // template 0.
        const double number = formTemplate.toDouble(-1);
        if (!formTemplate.isDouble() || number != std::floor(number) || number < 0 || number >= kFormTemplateCount)
            return entryFailure(what, u"template 应为 0 到 3 的整数"_s);
        source.formTemplate = int(number);
    }

    const QJsonValue api = object.value(u"api"_s);
    if (!api.isString())
        return entryFailure(what, u"api 应为文字"_s);
    // The address is trimmed before sourceProblem checks it.
    source.api = api.toString().trimmed();

    const QJsonValue enabled = object.value(u"enabled"_s);
    if (enabled.isUndefined())
        source.enabled = true;
    else if (enabled.isBool())
        source.enabled = enabled.toBool();
    else
        return entryFailure(what, u"enabled 应为 true 或 false"_s);

    // This last check adds what the field reads leave out: the address must be a web address.
    const QString problem = sourceProblem(source);
    if (!problem.isEmpty())
        return entryFailure(what, problem);
    return source;
}

Expected<QList<Source>> parseSourceList(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{u"不是有效的 JSON（第 %1 字节：%2）"_s.arg(error.offset).arg(error.errorString())};
    if (!document.isObject())
        return Failure{u"最外层应为一个对象"_s};
    const QJsonObject top = document.object();
    const QJsonValue version = top.value(u"version"_s);
    // An absent version is accepted. Any other value, including the right number written as a
    // string, is refused.
    if (!version.isUndefined() && !(version.isDouble() && version.toDouble() == kListVersion))
        return Failure{u"不认识的 version（只认识 %1）"_s.arg(kListVersion)};
    const QJsonValue entries = top.value(u"sources"_s);
    if (!entries.isArray())
        return Failure{u"缺少 sources 列表"_s};

    QList<Source> list;
    QSet<QString> keys;
    const QJsonArray array = entries.toArray();
    // The first failing entry fails the whole file, and its label gives the entry's 1-based
    // position.
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString what = u"第 %1 项"_s.arg(i + 1);
        Expected<Source> source = sourceFromJson(array.at(i), what);
        if (!source)
            return source.error();
        // Keys are compared exactly as stored, surrounding spaces included.
        if (keys.contains(source.value().key))
            return entryFailure(what, u"key “%1” 已用过"_s.arg(source.value().key));
        keys.insert(source.value().key);
        list.append(std::move(source).value());
    }
    return list;
}

QByteArray sourceListBytes(const QList<Source> &sources)
{
    // One source per line, fields in a fixed order, so that people can read
    // and compare lists.
    QString text = u"{\"version\": %1, \"sources\": ["_s.arg(kListVersion);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const Source &source = sources.at(i);
        // Each entry after the first is preceded by a comma, which keeps the array valid JSON. An
        // empty list gives an empty array followed by a line break.
        text += i == 0 ? u"\n  "_s : u",\n  "_s;
        text += u"{\"key\": "_s + jsonString(source.key) + u", \"name\": "_s + jsonString(source.name)
                + u", \"type\": "_s + jsonString(typeName(source.type));
        // template is written only for form sources, which are the only ones parseSourceList reads
        // it for.
        if (source.type == SourceType::Form)
            text += u", \"template\": "_s + QString::number(source.formTemplate);
        text += u", \"api\": "_s + jsonString(source.api) + u", \"enabled\": "_s
                + (source.enabled ? u"true"_s : u"false"_s) + u'}';
    }
    text += u"\n]}\n"_s;
    return text.toUtf8();
}

Expected<QList<Source>> readSourceList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString())};
    const QByteArray bytes = file.readAll();
    // A read error after opening is reported instead of parsing partial bytes.
    if (file.error() != QFileDevice::NoError)
        return Failure{u"无法读取 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString())};
    return parseSourceList(bytes);
}

Expected<void> writeSourceList(const QString &path, const QList<Source> &sources)
{
    const Expected<void> written = textfile::writeFileAtomically(path, sourceListBytes(sources));
    if (!written)
        return Failure{u"无法保存资源站列表 %1：%2"_s.arg(QDir::toNativeSeparators(path), written.error().reason)};
    return {};
}

QList<Source> latestSourceList(const QString &path, const QList<Source> &current)
{
    // A missing file means the default list. An unreadable or broken file keeps `current`, so a
    // bad edit by another copy does not wipe the program's list.
    if (!QFileInfo::exists(path))
        return defaultSources();
    Expected<QList<Source>> read = readSourceList(path);
    return read ? std::move(read).value() : current;
}

Expected<QList<Source>> changeSourceList(const QString &path, const QList<Source> &current,
                                         const SourceListChange &change, int lockWaitMs)
{
    // The lock lives beside the list as path + ".lock", and tryLock waits up to lockWaitMs. A lock
    // held elsewhere gives a try-later reason, and any other lock error names the lock file.
    QLockFile lock(path + u".lock"_s);
    if (!lock.tryLock(lockWaitMs)) {
        const QString why = lock.error() == QLockFile::LockFailedError
                                ? u"另一个正在运行的 Morlavi 正在修改它，请稍后再试"_s
                                : u"无法建立锁文件 %1"_s.arg(QDir::toNativeSeparators(path + u".lock"_s));
        return Failure{u"无法保存资源站列表 %1：%2"_s.arg(QDir::toNativeSeparators(path), why)};
    }
    // The list is read under the lock, so a change that another copy saved since the last reload
    // is kept and this change applies on top of it.
    const QList<Source> latest = latestSourceList(path, current);
    Expected<QList<Source>> changed = change(latest);
    // A failing change writes nothing and passes its own failure through.
    if (!changed)
        return changed;
    const Expected<void> written = writeSourceList(path, changed.value());
    if (!written)
        return written.error();
    // Returns the list as saved, which SourceBook then holds.
    return changed;
}

LoadedSources loadSources(const QString &programFolder, const QDateTime &now)
{
    const QString path = listFilePath(programFolder);
    // An absent file is not an error: it gives the defaults with no message and no copy.
    if (!QFileInfo::exists(path))
        return LoadedSources{defaultSources(), {}, {}};
    Expected<QList<Source>> read = readSourceList(path);
    if (read)
        return LoadedSources{std::move(read).value(), {}, {}};

    // Keep a copy of the broken file under a name not yet taken; the file
    // itself stays as it is until the user saves a list.
    const QString stem = path + u".broken-"_s + now.toString(u"yyyyMMdd-HHmmss"_s);
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) && n < 1000; ++n)
        aside = stem + u'-' + QString::number(n);
    // If every name is taken or the copy fails, aside is cleared and the message says no copy was
    // made.
    if (QFileInfo::exists(aside) || !QFile::copy(path, aside))
        aside.clear();

    // The defaults serve this run only. Nothing is written, so the broken file remains until the
    // user saves a list.
    LoadedSources loaded{defaultSources(), {}, aside};
    loaded.message = u"资源站列表 %1 无法使用：%2\n现在使用默认的资源站列表，原文件未作改动"_s.arg(
        QDir::toNativeSeparators(path), read.error().reason);
    if (aside.isEmpty())
        loaded.message += u"（未能另存一份副本）。"_s;
    else
        loaded.message += u"，已另存为 %1。"_s.arg(QDir::toNativeSeparators(aside));
    return loaded;
}

} // namespace sources
