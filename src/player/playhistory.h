#pragma once

#include "text/expected.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Where the user stopped watching: "history.json" in the data folder, UTF-8,
//
//   {"version": 1,
//    "entries": [{"title", "link", "source", "list": 1|2, "row", "label",
//                 "address", "position", "duration", "time"}, ...],
//    "skips": [{"title", "intro", "outro"}, ...]}
//
// with one entry per title (the entry watched last), newest first, at most
// kMaxEntries of them; `position` and `duration` in seconds, `time` in
// ISO 8601. "skips" keeps, per title, how many seconds of opening and of
// ending the player skips.
struct PlayRecord
{
    QString title;
    QString link;   // the detail page the entries came from
    QString source; // the name of its source
    int list = 2;   // the play list it was played from: 1 or 2
    int row = 0;    // the entry's row in that list
    QString label;
    QString address;
    double position = 0;
    double duration = 0;
    QDateTime time;

    bool operator==(const PlayRecord &) const = default;
};

struct SkipMarks
{
    double intro = 0;
    double outro = 0;

    bool operator==(const SkipMarks &) const = default;
};

struct PlayHistoryData
{
    QList<PlayRecord> entries; // newest first
    QList<QPair<QString, SkipMarks>> skips;

    bool operator==(const PlayHistoryData &) const = default;
};

namespace playhistory {

inline constexpr int kMaxEntries = 200;
// Positions closer than this to either end start from the beginning.
inline constexpr double kResumeMargin = 10;

// The file in `dataFolder`.
QString filePath(const QString &dataFolder);

// The text of the file; fails with a reason on anything but a whole file of
// this form (entries without an address are left out, not fatal).
Expected<PlayHistoryData> parse(QByteArrayView bytes);
QByteArray serialise(const PlayHistoryData &data);

// Where playing an entry last stopped at `position` of `duration` starts
// again: there, or at 0 when that is under kResumeMargin from either end.
double resumePosition(double position, double duration);

// "mm:ss" (and "h:mm:ss" from an hour on) of whole seconds.
QString clockText(double seconds);

} // namespace playhistory

// The history of one data folder, read once and written after every change.
//
// A damaged file is copied aside once to "history.json.broken-<time>"
// (never over another file) and the history starts empty; message() says so
// once. When that copy cannot be made, the damaged file is never written
// over: every save fails with the reason instead.
class PlayHistory
{
public:
    explicit PlayHistory(QString dataFolder, const QDateTime &now = QDateTime::currentDateTime());

    const QString &path() const { return m_path; }
    // One line for the user about a damaged file; empty otherwise. Taken
    // once: later calls give an empty text.
    QString takeMessage();

    const QList<PlayRecord> &entries() const { return m_data.entries; }
    // The entry of this title (by its link, else its title), when there is one.
    std::optional<PlayRecord> find(const QString &link, const QString &title) const;

    // Puts `record` first, in place of the title's older entry, and saves.
    Expected<void> record(PlayRecord record);
    Expected<void> remove(int index);
    Expected<void> clear();

    SkipMarks skips(const QString &title) const;
    Expected<void> setSkips(const QString &title, SkipMarks marks);

    Expected<void> save() const;

private:
    int indexOf(const QString &link, const QString &title) const;

    QString m_path;
    QString m_message;
    bool m_writable = true; // false while a damaged file has no copy aside
    PlayHistoryData m_data;
};
