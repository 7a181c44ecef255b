/*
 * Reads, keeps and rewrites the JSON play history. parse and serialise convert between the file's
 * bytes and PlayHistoryData. PlayHistory reads the file once in its constructor, changes entries
 * and skip marks in memory, and writes the whole file again after each change. A file that cannot
 * be opened or parsed is copied aside and the history starts empty. If that copy fails, m_writable
 * stays false and every save fails. resumePosition and clockText turn positions into a start point
 * and a display text.
 */
#include "playhistory.h"

#include "text/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace playhistory {

QString filePath(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(u"history.json"_s);
}

namespace {

// Negative, NaN and infinite values become 0, so a stored -3 reads as 0 and 12.5 stays 12.5.
double finiteOrZero(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

Expected<PlayHistoryData> parse(QByteArrayView bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{u"不是有效的 JSON（第 %1 个字符处：%2）"_s.arg(error.offset).arg(error.errorString())};
    if (!document.isObject())
        return Failure{u"不是播放记录文件"_s};
    const QJsonObject root = document.object();
    // A missing version reads as 0 and is rejected like any other unknown version.
    if (root.value(u"version"_s).toInt() != 1)
        return Failure{u"不认识的版本"_s};
    if (!root.value(u"entries"_s).isArray())
        return Failure{u"缺少 entries"_s};

    PlayHistoryData data;
    // An item that is not an object reads as an empty object, so it has no address and is skipped.
    for (const QJsonValue &value : root.value(u"entries"_s).toArray()) {
        const QJsonObject item = value.toObject();
        PlayRecord record;
        record.title = item.value(u"title"_s).toString();
        record.link = item.value(u"link"_s).toString();
        record.source = item.value(u"source"_s).toString();
        // Any value but 1, or none at all, gives list 2.
        record.list = item.value(u"list"_s).toInt() == 1 ? 1 : 2;
        record.row = qMax(0, item.value(u"row"_s).toInt());
        record.label = item.value(u"label"_s).toString();
        record.address = item.value(u"address"_s).toString();
        record.position = finiteOrZero(item.value(u"position"_s).toDouble());
        record.duration = finiteOrZero(item.value(u"duration"_s).toDouble());
        // A time that cannot be parsed leaves an invalid QDateTime, and the entry is still kept.
        record.time = QDateTime::fromString(item.value(u"time"_s).toString(), Qt::ISODate);
        if (record.address.isEmpty())
            continue;
        data.entries.append(record);
        // Only kept entries count towards the limit, and anything after the limit is ignored.
        if (data.entries.size() == kMaxEntries)
            break;
    }
    // "skips" is optional: a missing or non-array value gives an empty array.
    for (const QJsonValue &value : root.value(u"skips"_s).toArray()) {
        const QJsonObject item = value.toObject();
        const QString title = item.value(u"title"_s).toString();
        if (title.isEmpty())
            continue;
        // Repeated titles are all kept; skips() only ever returns the first of them.
        data.skips.append(
            {title,
             {finiteOrZero(item.value(u"intro"_s).toDouble()), finiteOrZero(item.value(u"outro"_s).toDouble())}});
    }
    return data;
}

QByteArray serialise(const PlayHistoryData &data)
{
    QJsonArray entries;
    for (const PlayRecord &record : data.entries) {
        // Positions and durations are rounded to tenths, so 83.46 is written as 83.5. The time is
        // written with its own UTC offset.
        entries.append(QJsonObject{
            {u"title"_s, record.title},
            {u"link"_s, record.link},
            {u"source"_s, record.source},
            {u"list"_s, record.list},
            {u"row"_s, record.row},
            {u"label"_s, record.label},
            {u"address"_s, record.address},
            {u"position"_s, std::round(record.position * 10) / 10},
            {u"duration"_s, std::round(record.duration * 10) / 10},
            {u"time"_s, record.time.toOffsetFromUtc(record.time.offsetFromUtc()).toString(Qt::ISODate)},
        });
    }
    QJsonArray skips;
    for (const auto &[title, marks] : data.skips)
        skips.append(QJsonObject{{u"title"_s, title}, {u"intro"_s, marks.intro}, {u"outro"_s, marks.outro}});
    QJsonObject root{{u"version"_s, 1}, {u"entries"_s, entries}};
    // The key is left out when there are no marks; parse accepts a file without it.
    if (!skips.isEmpty())
        root.insert(u"skips"_s, skips);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// With a margin of 10, position 5 gives 0, 595 of 600 gives 0 (past 590), and 300 of 600 gives
// 300. A duration of 0 tests only the start.
double resumePosition(double position, double duration)
{
    if (!std::isfinite(position) || position < kResumeMargin)
        return 0;
    if (duration > 0 && position > duration - kResumeMargin)
        return 0;
    return position;
}

// For example, 3725.9 gives whole 3725, which is 1 hour, 2 minutes and 5 seconds, so "1:02:05";
// 125 gives "02:05"; NaN gives "00:00".
QString clockText(double seconds)
{
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
    const qint64 hours = whole / 3600;
    // Without hours, whole / 60 is already under 60, so no modulo is needed.
    const qint64 minutes = hours > 0 ? (whole / 60) % 60 : whole / 60;
    const QString minutesSeconds = u"%1:%2"_s.arg(minutes, 2, 10, QChar(u'0')).arg(whole % 60, 2, 10, QChar(u'0'));
    return hours > 0 ? QString::number(hours) + u':' + minutesSeconds : minutesSeconds;
}

} // namespace playhistory

// A missing file leaves an empty, writable history and no message.
PlayHistory::PlayHistory(QString dataFolder, const QDateTime &now) : m_path(playhistory::filePath(dataFolder))
{
    QFile file(m_path);
    if (!file.exists())
        return;
    // Overwritten in both branches below; it only gives the variable a value to start from.
    Expected<PlayHistoryData> read = Failure{};
    if (!file.open(QIODevice::ReadOnly))
        read = Failure{file.errorString()};
    else
        read = playhistory::parse(file.readAll());
    if (read) {
        m_data = std::move(read).value();
        return;
    }
    // Keep the damaged file as it is under another name; only then may a
    // new history take its place.
    const QString stem = m_path + u".broken-"_s + now.toString(u"yyyyMMdd-HHmmss"_s);
    // If the name is taken, "-2", "-3" and so on are tried up to "-999". If all of them are taken,
    // no copy is made.
    QString aside = stem;
    for (int n = 2; QFileInfo::exists(aside) && n < 1000; ++n)
        aside = stem + u'-' + QString::number(n);
    // Checked first so that an existing file is never copied over.
    const bool copied = !QFileInfo::exists(aside) && QFile::copy(m_path, aside);
    m_writable = copied;
    m_message = u"播放记录 %1 无法使用：%2\n"_s.arg(QDir::toNativeSeparators(m_path), read.error().reason);
    m_message += copied ? u"原文件已另存为 %1，播放记录从空白开始。"_s.arg(QDir::toNativeSeparators(aside))
                        : u"未能另存一份副本，本次运行不会改写这个文件。"_s;
}

QString PlayHistory::takeMessage()
{
    // Empties the message, so a second call returns an empty text.
    return std::exchange(m_message, QString());
}

int PlayHistory::indexOf(const QString &link, const QString &title) const
{
    for (int i = 0; i < m_data.entries.size(); ++i) {
        const PlayRecord &entry = m_data.entries.at(i);
        // A non-empty link matches by link alone. An empty link matches only an entry with an
        // empty link and the same title.
        if (link.isEmpty() ? entry.link.isEmpty() && entry.title == title : entry.link == link)
            return i;
    }
    return -1;
}

std::optional<PlayRecord> PlayHistory::find(const QString &link, const QString &title) const
{
    const int index = indexOf(link, title);
    if (index < 0)
        return std::nullopt;
    return m_data.entries.at(index);
}

Expected<void> PlayHistory::record(PlayRecord record)
{
    const int index = indexOf(record.link, record.title);
    if (index >= 0)
        m_data.entries.removeAt(index);
    // The newest entry goes first, so trimming from the end drops the oldest ones.
    m_data.entries.prepend(std::move(record));
    while (m_data.entries.size() > playhistory::kMaxEntries)
        m_data.entries.removeLast();
    return save();
}

Expected<void> PlayHistory::remove(int index)
{
    // An index out of range succeeds without saving.
    if (index < 0 || index >= m_data.entries.size())
        return {};
    m_data.entries.removeAt(index);
    return save();
}

Expected<void> PlayHistory::clear()
{
    // Skip marks are kept.
    m_data.entries.clear();
    return save();
}

SkipMarks PlayHistory::skips(const QString &title) const
{
    for (const auto &[name, marks] : m_data.skips) {
        if (name == title)
            return marks;
    }
    return {};
}

Expected<void> PlayHistory::setSkips(const QString &title, SkipMarks marks)
{
    for (auto &[name, kept] : m_data.skips) {
        if (name == title) {
            // Unchanged marks are not saved again.
            if (kept == marks)
                return {};
            kept = marks;
            return save();
        }
    }
    // Zero marks for a new title are not stored. A title that already has marks keeps its pair
    // even when set back to zero.
    if (marks == SkipMarks{})
        return {};
    m_data.skips.append({title, marks});
    return save();
}

Expected<void> PlayHistory::save() const
{
    if (!m_writable)
        return Failure{u"播放记录 %1 已损坏且未能另存副本，不会改写它"_s.arg(QDir::toNativeSeparators(m_path))};
    // The whole history is serialised and written on every save.
    return textfile::writeFileAtomically(m_path, playhistory::serialise(m_data));
}
