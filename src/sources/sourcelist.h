#pragma once

#include "source.h"
#include "text/expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>

// The list of sources in the program folder, "sources.json":
//   {"version": 1, "sources": [{"key": "zy0", "name": "资源站一", "type": "form",
//     "template": 0, "api": "http://zy0.example", "enabled": true}, ...]}
// UTF-8, written atomically. Without the file the list is the four built-in
// engines. A file that cannot be used is never overwritten or removed: only a
// save the user asks for replaces it.
namespace sources {

inline constexpr auto kListFileName = u"sources.json";
inline constexpr int kListVersion = 1;
// The most sources the program's own changes (adding, importing) make the
// list hold.
inline constexpr int kMaxSources = 1000;

// The built-in engines: keys zy0 to zy3, their names, and their sites (the
// sites of the engine table).
inline constexpr const char16_t *kDefaultKeys[kFormTemplateCount] = {u"zy0", u"zy1", u"zy2", u"zy3"};
inline constexpr const char16_t *kDefaultNames[kFormTemplateCount] = {u"资源站一", u"资源站二", u"资源站三",
                                                                      u"资源站四"};

// The four engines, in engine order, as form sources of templates 0 to 3.
QList<Source> defaultSources();
// True for a source that is one of the four engines as shipped (same key,
// form type, template and site), whatever its name and switch.
bool isBuiltIn(const Source &source);

// The file's path in the program folder.
QString listFilePath(const QString &programFolder);

// One entry of a list in the file's form. `what` names the entry in the
// reason of a failure ("第 3 项").
Expected<Source> sourceFromJson(const QJsonValue &entry, const QString &what);

// Reads the list text. The whole text is refused, with a reason naming the
// entry, when it is not JSON, has another version, or one entry has a
// missing or mistyped field, an unknown type, a template outside 0..3, an
// address that is not http(s) with a host, or a key used before.
Expected<QList<Source>> parseSourceList(const QByteArray &bytes);
// The list in the file's form, as the user may also read and edit it.
QByteArray sourceListBytes(const QList<Source> &sources);

// Reads the file; a file that cannot be opened or read is a failure too.
Expected<QList<Source>> readSourceList(const QString &path);
// Replaces the file with the list, atomically: on failure the old file is
// left whole and the reason says what failed.
Expected<void> writeSourceList(const QString &path, const QList<Source> &sources);

// Makes one change to the list in the file while holding its lock (a
// QLockFile "sources.json.lock" beside it), so that two running copies of the
// program never lose each other's changes: reads the file as it is now, hands
// that list to `change` and writes what it returns. Without a file the list
// read is the default one; a file that cannot be used gives `current` (the
// list the caller shows), and the change then replaces it. A failure of
// `change` writes nothing and is handed back. Gives the list now in the file.
using SourceListChange = std::function<Expected<QList<Source>>(const QList<Source> &latest)>;
inline constexpr int kListLockWaitMs = 5000;
Expected<QList<Source>> changeSourceList(const QString &path, const QList<Source> &current,
                                         const SourceListChange &change, int lockWaitMs = kListLockWaitMs);

// The list in the file as it is now, for a window that may show an older
// one: the default list without a file, and `current` when the file cannot
// be used.
QList<Source> latestSourceList(const QString &path, const QList<Source> &current);

// What start-up goes on with.
struct LoadedSources
{
    QList<Source> sources;
    QString message;   // to be shown once; empty when the file was fine or absent
    QString keptAside; // where a broken file was copied; empty when none was
};

// The list of the program folder: the file's list, or the default list when
// there is no file. A broken file is copied aside to
// "sources.json.broken-<yyyyMMdd-HHmmss>" (never over an existing file) and
// left where it is; the list is then the default one, and `message` says why
// and where the copy is.
LoadedSources loadSources(const QString &programFolder, const QDateTime &now = QDateTime::currentDateTime());

} // namespace sources
