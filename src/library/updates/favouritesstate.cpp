/*
 * Keeps a per-link record of what the update check saw and turns it into JSON and back. applyCheck
 * compares a fresh reading with the record and sets the flag. applyOpening resets the record to
 * what an opened page showed. readState and writeState move the whole map through the file by way
 * of fromJson and toJson.
 */
#include "favouritesstate.h"

#include "text/textfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace favstate {

namespace {

// Written as "version" into the file; fromJson does not read it back.
constexpr int kVersion = 1;

} // namespace

CheckResult applyCheck(StateMap &state, const QString &link, const QList<SeenSource> &seen)
{
    auto known = state.find(link);
    // A link without a record is only recorded, never flagged, even when its sources already hold
    // entries.
    if (known == state.end()) {
        state.insert(link, HitState{seen, false, {}});
        return CheckResult::Recorded;
    }
    HitState &hit = *known;
    QString newLabel;
    bool changed = false;
    // Sources are compared by position, and a source beyond the old list is compared with an empty
    // SeenSource. The loop stops at the first change, and that source's last label becomes
    // newLabel. Example: before {3, "Ep3"}, now {4, "Ep4"}: the count grew, so newLabel is "Ep4".
    // A lower count with the same label changes nothing, and a source with count 0 never flags.
    for (qsizetype i = 0; i < seen.size() && !changed; ++i) {
        const SeenSource before = i < hit.sources.size() ? hit.sources.at(i) : SeenSource();
        const SeenSource &now = seen.at(i);
        if (now.count > before.count || (now.count > 0 && now.lastLabel != before.lastLabel)) {
            changed = true;
            newLabel = now.lastLabel;
        }
    }
    // The record always takes the new reading, so the next check compares against it. When nothing
    // changed, an earlier flag and its label are left as they are.
    hit.sources = seen;
    if (!changed)
        return CheckResult::Unchanged;
    hit.flagged = true;
    hit.newLabel = newLabel;
    return CheckResult::Flagged;
}

bool applyOpening(StateMap &state, const QString &link, const QList<SeenSource> &seen)
{
    auto known = state.find(link);
    if (known == state.end())
        return false;
    // An opened hit's record becomes the page's reading with the flag cleared. Because whole
    // records are compared, an unflagged hit whose reading already matches returns false and needs
    // no save.
    const HitState opened{seen, false, {}};
    if (*known == opened)
        return false;
    *known = opened;
    return true;
}

QByteArray toJson(const StateMap &state)
{
    QJsonObject hits;
    for (auto it = state.cbegin(); it != state.cend(); ++it) {
        QJsonArray sources;
        for (const SeenSource &source : it->sources)
            sources.append(QJsonObject{{u"count"_s, double(source.count)}, {u"last"_s, source.lastLabel}});
        QJsonObject hit{{u"sources"_s, sources}};
        // The flag and the new label are written only for flagged hits, so an unflagged entry
        // holds just its sources.
        if (it->flagged) {
            hit.insert(u"flagged"_s, true);
            hit.insert(u"new"_s, it->newLabel);
        }
        hits.insert(it.key(), hit);
    }
    return QJsonDocument(QJsonObject{{u"version"_s, kVersion}, {u"hits"_s, hits}}).toJson(QJsonDocument::Indented);
}

Expected<StateMap> fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Only a parse error, a document that is not an object, or a missing "hits" object fails the
    // whole file; "version" is not checked.
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(u"hits"_s).isObject())
        return Failure{u"更新检查的记录文件已损坏"_s};
    StateMap state;
    const QJsonObject hits = document.object().value(u"hits"_s).toObject();
    for (auto it = hits.constBegin(); it != hits.constEnd(); ++it) {
        const QJsonObject hit = it.value().toObject();
        // An entry with an empty key or without a sources array is skipped, and the read goes on.
        if (it.key().isEmpty() || !hit.value(u"sources"_s).isArray())
            continue;
        HitState read;
        for (const QJsonValue &value : hit.value(u"sources"_s).toArray()) {
            const QJsonObject source = value.toObject();
            // A missing count reads as 0, and qMax turns a negative count into 0.
            read.sources.append(SeenSource{qMax<qsizetype>(0, qsizetype(source.value(u"count"_s).toDouble())),
                                           source.value(u"last"_s).toString()});
        }
        read.flagged = hit.value(u"flagged"_s).toBool();
        // The new label is kept only together with the flag, matching what toJson writes.
        read.newLabel = read.flagged ? hit.value(u"new"_s).toString() : QString();
        state.insert(it.key(), read);
    }
    return state;
}

Expected<StateMap> readState(const QString &folder)
{
    QFile file(QDir(folder).filePath(kFileName.toString()));
    // A missing file is no failure: the state simply starts empty.
    if (!file.exists())
        return StateMap();
    if (!file.open(QIODevice::ReadOnly))
        return Failure{u"无法读取 "_s + kFileName.toString() + u"："_s + file.errorString()};
    return fromJson(file.readAll());
}

Expected<void> writeState(const QString &folder, const StateMap &state)
{
    return textfile::writeFileAtomically(QDir(folder).filePath(kFileName.toString()), toJson(state));
}

} // namespace favstate
