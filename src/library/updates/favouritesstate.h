#pragma once

#include "text/expected.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

// What the update check of the favourites saw of each kept hit, kept in
// "favourites-state.json" in the data folder, keyed by the hit's link. The
// favourites file itself is never touched by it.
namespace favstate {

inline constexpr QStringView kFileName = u"favourites-state.json";

// One play source as seen: how many entries it had and the label of its last.
struct SeenSource
{
    qsizetype count = 0;
    QString lastLabel;

    friend bool operator==(const SeenSource &, const SeenSource &) = default;
};

struct HitState
{
    QList<SeenSource> sources; // per play source, in page order
    bool flagged = false;      // something new was seen and the hit has not been opened since
    QString newLabel;          // with `flagged`: the new last label

    friend bool operator==(const HitState &, const HitState &) = default;
};

using StateMap = QHash<QString, HitState>;

enum class CheckResult {
    Recorded,  // first seen: recorded, nothing flagged
    Unchanged, // as before (a flag set earlier stays)
    Flagged,   // more entries or another last label: recorded and flagged
};

// Records what a check saw of the hit at `link`. A play source with more
// entries than before, or another last label, flags the hit with that
// source's new last label. A flag stays until the hit is opened.
CheckResult applyCheck(StateMap &state, const QString &link, const QList<SeenSource> &seen);

// Records what opening the hit at `link` showed, and clears its flag. Only
// hits the check already keeps are recorded; returns whether anything
// changed.
bool applyOpening(StateMap &state, const QString &link, const QList<SeenSource> &seen);

QByteArray toJson(const StateMap &state);
// A file that is not ours gives a failure; entries of the wrong shape are
// skipped.
Expected<StateMap> fromJson(const QByteArray &json);

// The file in `folder`: a missing file is an empty state.
Expected<StateMap> readState(const QString &folder);
// Replaces the file in one step; the old one stays whole when that fails.
Expected<void> writeState(const QString &folder, const StateMap &state);

} // namespace favstate
