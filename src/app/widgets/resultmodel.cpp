/*
 * Serves search hits as a flat table whose rows come from groups of packed text, one per source
 * plus one for a plain list, walked in key order so that a hit's place is its offset across all
 * groups. Merging folds hits with matching name keys and years into one shown unit through a
 * counting-sorted table of places, and sorting keeps a permutation of units over texts read once.
 * Display, marks, hits and lookups all go from a shown index to a unit, from a unit to its places,
 * and from a place to a group and a row. While merging is on, every group must carry its keys
 * before regroup() runs.
 */
#include "resultmodel.h"

#include "sources/titlekey.h"

#include <QFont>
#include <QTextDocument>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The group that setRows() fills; it stands before every source's group.
constexpr int kListGroup = std::numeric_limits<int>::min();

} // namespace

ResultModel::ResultModel(QObject *parent) : QAbstractTableModel(parent) {}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shownCount());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shownCount() || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::FontRole:
        // The marks map is checked first, so an unmarked table skips markOf()'s walk over the
        // row's hits.
        if (!m_marks.isEmpty() && markOf(index.row()).bold) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ToolTipRole:
        if (!m_marks.isEmpty()) {
            // Holds the tips of all the row's hits, joined by newlines. A tip Qt would take for
            // rich text is escaped and wrapped in a pre-spaced paragraph, so its tags show as text
            // and its line breaks stay.
            const QString tip = markOf(index.row()).toolTip;
            // Shown as written, even where it looks like markup.
            if (!tip.isEmpty())
                return Qt::mightBeRichText(tip) ? u"<p style='white-space:pre'>"_s + tip.toHtmlEscaped() + u"</p>"_s
                                                : tip;
        }
        return {};
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return kColumns[section].text.toString();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// ---- Packed groups

namespace {

const QString &columnText(const ResultRow &row, int column)
{
    switch (column) {
    case ResultModel::CategoryColumn:
        return row.category;
    case ResultModel::UpdateTimeColumn:
        return row.updateTime;
    case ResultModel::LinkColumn:
        return row.link;
    default:
        return row.name;
    }
}

} // namespace

// Runs in two passes. The first sums the UTF-16 length of every text and sets wide if any is not
// valid UTF-16, so the buffer is reserved once: two bytes a unit when wide, at most three in
// UTF-8. The second appends each row's texts in column order, noting where each begins. starts
// ends with the total size, so zero rows still leave one start, and text (r, c) runs from
// starts[r*ColumnCount+c] to the next start.
ResultModel::Group ResultModel::pack(const QList<ResultRow> &rows)
{
    Group group;
    qsizetype length = 0;
    bool anyYear = false;
    for (const ResultRow &row : rows) {
        for (int column = 0; column < ColumnCount; ++column) {
            const QString &text = columnText(row, column);
            length += text.size();
            group.wide = group.wide || !text.isValidUtf16();
        }
        anyYear = anyYear || row.year != 0;
    }
    group.bytes.reserve(group.wide ? length * qsizetype(sizeof(QChar)) : length * 3);
    group.starts.reserve(rows.size() * ColumnCount + 1);
    // Years are stored only when some row has one, clamped to fit quint16: 70000 is kept as 65535.
    if (anyYear)
        group.years.reserve(rows.size());
    for (const ResultRow &row : rows) {
        for (int column = 0; column < ColumnCount; ++column) {
            group.starts.append(quint32(group.bytes.size()));
            const QString &text = columnText(row, column);
            if (group.wide)
                group.bytes.append(reinterpret_cast<const char *>(text.constData()),
                                   text.size() * qsizetype(sizeof(QChar)));
            else
                group.bytes.append(text.toUtf8());
        }
        if (anyYear)
            group.years.append(quint16(qBound(0, row.year, 0xFFFF)));
    }
    group.starts.append(quint32(group.bytes.size()));
    group.bytes.squeeze();
    return group;
}

// Gives each row a name key and a year for merging; a group whose keys already cover every row is
// left alone. Names are looked up by their packed bytes in known, so a repeated name goes through
// titles::titleKey once, even across groups sharing known. Wide and narrow groups use separate
// tables because one name has different bytes in each. A row's own year wins; 0 falls back to the
// year found in the name.
void ResultModel::computeKeys(Group &group, NameKeys &known)
{
    if (group.keys.size() == group.size())
        return;
    group.keys.clear();
    group.keyYears.clear();
    group.keys.reserve(group.size());
    group.keyYears.reserve(group.size());
    QHash<QByteArrayView, NameKey> &names = group.wide ? known.wide : known.narrow;
    for (qsizetype row = 0; row < group.size(); ++row) {
        auto found = names.constFind(group.textBytes(row, NameColumn));
        if (found == names.cend()) {
            const QString name = group.text(row, NameColumn);
            // The key is a view of the group's own bytes, not a copy, so known must not outlive
            // them; each caller keeps it local.
            found = names.insert(group.textBytes(row, NameColumn),
                                 NameKey{titles::titleKey(name), quint16(titles::yearInName(name))});
        }
        group.keys.append(found->key);
        const int year = group.year(row);
        group.keyYears.append(year ? quint16(year) : found->yearInName);
    }
}

QByteArrayView ResultModel::Group::textBytes(qsizetype row, int column) const
{
    // Row-major: with four columns, row 2 column 1 reads start 9 and ends at start 10.
    const qsizetype at = row * ColumnCount + column;
    const qsizetype begin = starts.at(at);
    return QByteArrayView(bytes.constData() + begin, qsizetype(starts.at(at + 1)) - begin);
}

QString ResultModel::Group::text(qsizetype row, int column) const
{
    const qsizetype at = row * ColumnCount + column;
    const qsizetype begin = starts.at(at);
    const qsizetype length = qsizetype(starts.at(at + 1)) - begin;
    if (wide)
        return QString(reinterpret_cast<const QChar *>(bytes.constData() + begin), length / qsizetype(sizeof(QChar)));
    return QString::fromUtf8(bytes.constData() + begin, length);
}

ResultRow ResultModel::Group::row(qsizetype row) const
{
    return ResultRow{text(row, NameColumn), text(row, CategoryColumn), text(row, UpdateTimeColumn),
                     text(row, LinkColumn), year(row)};
}

// Walks groups in key order, taking off each one's size: with groups of 3 and 5 rows, place 4 is
// row 1 of the second. A place past the last group gives a null group.
std::pair<const ResultModel::Group *, qsizetype> ResultModel::locate(qsizetype place) const
{
    for (const Group &group : m_groups) {
        if (place < group.size())
            return {&group, place};
        place -= group.size();
    }
    return {nullptr, 0};
}

QString ResultModel::unitText(qsizetype unit, int column) const
{
    const auto [group, row] = locate(firstPlace(unit));
    if (!group)
        return {};
    QString text = group->text(row, column);
    const qsizetype count = hitCount(unit);
    // A merged unit shows its first hit's texts, and a name with several hits gets their count
    // appended in parentheses.
    if (column == NameColumn && count > 1)
        text += u"（"_s + QString::number(count) + u" 个源）"_s;
    return text;
}

QString ResultModel::text(qsizetype index, int column) const
{
    return unitText(unitAt(index), column);
}

// ---- Merging

void ResultModel::setMerged(bool merged)
{
    if (merged == m_merged)
        return;
    beginResetModel();
    m_merged = merged;
    if (merged) {
        NameKeys known;
        for (Group &group : m_groups)
            computeKeys(group, known);
    } else {
        for (Group &group : m_groups) {
            group.keys = QStringList();
            group.keyYears = QList<quint16>();
        }
    }
    regroup();
    applySort();
    endResetModel();
}

// Uses a counting sort. groupOf holds each place's unit, m_mergedStarts turns per-unit counts into
// prefix sums, and filled serves as write cursors. Units [0,1,0,2] give counts [0,2,1,1], starts
// [0,2,3,4] and places [0,2,1,3], so unit 0 is places 0 and 2, and unit u's places lie from
// m_mergedStarts[u] up to [u+1]. Unmerged, both tables stay empty.
void ResultModel::regroup()
{
    m_mergedPlaces.clear();
    m_mergedStarts.clear();
    if (!m_merged)
        return;
    // One pass to find each hit's group, one to lay the groups out in the
    // order of their first hits: linear in the number of hits.
    titles::TitleGrouper grouper;
    QList<int> groupOf;
    groupOf.reserve(m_rowCount);
    // Groups are walked in the same order as locate(), so each position in groupOf is a place.
    for (const Group &group : std::as_const(m_groups)) {
        for (qsizetype row = 0; row < group.size(); ++row)
            groupOf.append(int(grouper.add(group.keys.at(row), group.keyYears.at(row))));
    }
    const qsizetype groups = grouper.groupCount();
    m_mergedStarts = QList<int>(groups + 1, 0);
    for (const int group : std::as_const(groupOf))
        ++m_mergedStarts[group + 1];
    for (qsizetype group = 0; group < groups; ++group)
        m_mergedStarts[group + 1] += m_mergedStarts.at(group);
    QList<int> filled(m_mergedStarts.begin(), m_mergedStarts.end() - 1);
    m_mergedPlaces = QList<int>(groupOf.size());
    for (qsizetype place = 0; place < groupOf.size(); ++place)
        m_mergedPlaces[filled[groupOf.at(place)]++] = int(place);
}

QList<qsizetype> ResultModel::hitPlaces(int index) const
{
    if (index < 0 || index >= shownCount())
        return {};
    const qsizetype unit = unitAt(index);
    if (!m_merged)
        return {unit};
    QList<qsizetype> places;
    for (qsizetype at = m_mergedStarts.at(unit); at < m_mergedStarts.at(unit + 1); ++at)
        places.append(m_mergedPlaces.at(at));
    return places;
}

QList<ResultRow> ResultModel::hits(int index) const
{
    QList<ResultRow> found;
    for (const qsizetype place : hitPlaces(index)) {
        const auto [group, row] = locate(place);
        if (group)
            found.append(group->row(row));
    }
    return found;
}

// Compares each shown row's link (for a merged row, its first hit's) and returns the first match's
// shown index, which moves with sorting.
int ResultModel::indexOfLink(const QString &link) const
{
    for (qsizetype index = 0; index < shownCount(); ++index) {
        if (text(index, LinkColumn) == link)
            return int(index);
    }
    return -1;
}

// ---- Marks

void ResultModel::setMark(const QString &link, const Mark &mark)
{
    // A mark with neither bold nor tip is removed rather than stored. Removing an unknown link
    // changes nothing and signals nothing.
    if (mark.bold || !mark.toolTip.isEmpty())
        m_marks.insert(link, mark);
    else if (!m_marks.remove(link))
        return;
    // Every cell is reported, since a link may sit in any row and, merged, alters its unit's
    // combined mark; only font and tooltip change.
    if (shownCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(int(shownCount()) - 1, ColumnCount - 1), {Qt::FontRole, Qt::ToolTipRole});
}

void ResultModel::clearMarks()
{
    if (m_marks.isEmpty())
        return;
    m_marks.clear();
    if (shownCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(int(shownCount()) - 1, ColumnCount - 1), {Qt::FontRole, Qt::ToolTipRole});
}

// Combines the marks of the unit's hits: bold when any hit is bold, tips joined in place order.
ResultModel::Mark ResultModel::markOf(qsizetype index) const
{
    Mark mark;
    QStringList tips;
    for (const qsizetype place : hitPlaces(int(index))) {
        const auto [group, row] = locate(place);
        if (!group)
            continue;
        const auto found = m_marks.constFind(group->text(row, LinkColumn));
        if (found == m_marks.cend())
            continue;
        mark.bold = mark.bold || found->bold;
        if (!found->toolTip.isEmpty())
            tips.append(found->toolTip);
    }
    mark.toolTip = tips.join(u'\n');
    return mark;
}

// ---- Changes

void ResultModel::clear()
{
    // When already empty and unsorted, no reset is made. The merged setting survives; regroup()
    // only empties its tables.
    if (m_rowCount == 0 && m_groups.isEmpty() && m_sortColumn < 0)
        return;
    beginResetModel();
    m_groups.clear();
    m_rowCount = 0;
    m_order.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    regroup();
    endResetModel();
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Persistent indexes go through units: the unit behind each is noted, the order rebuilt, then
    // shownAt inverts it. If row 0 showed unit 5 and unit 5 now shows at row 2, that index moves
    // to row 2 in its own column.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<qsizetype> units;
    units.reserve(before.size());
    for (const QModelIndex &index : before)
        units.append(unitAt(index.row()));
    m_sortColumn = column;
    m_sortOrder = order;
    applySort();
    // Persistent indexes (the selection) follow their rows.
    QList<int> shownAt(shownCount());
    for (qsizetype i = 0; i < shownAt.size(); ++i)
        shownAt[unitAt(i)] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(createIndex(shownAt.at(units.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::applySort()
{
    m_order.clear();
    if (m_sortColumn < 0)
        return;
    const qsizetype count = shownCount();
    // The column's texts, read once for the whole sort.
    QStringList keys;
    keys.reserve(count);
    // Merged name keys carry the hit-count suffix, so a name with several sources sorts after the
    // same bare name.
    if (m_merged) {
        for (qsizetype unit = 0; unit < count; ++unit)
            keys.append(unitText(unit, m_sortColumn));
    } else {
        for (const Group &group : std::as_const(m_groups)) {
            for (qsizetype row = 0; row < group.size(); ++row)
                keys.append(group.text(row, m_sortColumn));
        }
    }
    m_order.resize(count);
    for (qsizetype i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    // Descending swaps the comparison's arguments instead of reversing, so equal texts keep list
    // order both ways. QString's < compares UTF-16 units, not by locale.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), [&keys](int a, int b) { return keys.at(a) < keys.at(b); });
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&keys](int a, int b) { return keys.at(b) < keys.at(a); });
}

// Gives the place of a source group's first row, the sizes of all groups with smaller keys summed.
// With the list group at 2 rows and source 1 at 3, source 4 starts at 5 whether it exists yet or
// not.
qsizetype ResultModel::groupStart(int key) const
{
    qsizetype start = 0;
    for (auto it = m_groups.cbegin(); it != m_groups.cend() && it.key() < key; ++it)
        start += it->size();
    return start;
}

void ResultModel::setSourceRows(int source, const QList<ResultRow> &rows)
{
    Group packed = pack(rows);
    // An empty rows list removes the source's group instead of storing an empty one.
    if (m_sortColumn >= 0 || m_merged) {
        // Sorted or merged: the new rows take their places among all the
        // others, and may join rows already shown.
        if (m_merged) {
            NameKeys known;
            computeKeys(packed, known);
        }
        beginResetModel();
        m_rowCount -= m_groups.value(source).size();
        m_groups.remove(source);
        if (!rows.isEmpty()) {
            m_rowCount += rows.size();
            m_groups.insert(source, std::move(packed));
        }
        regroup();
        applySort();
        endResetModel();
        return;
    }
    // In list order the rows splice in place. With source 1 at places 0 to 2 and source 2 holding
    // four rows at 3 to 6, five new rows for source 2 remove 3 to 6 and then insert 3 to 7.
    const qsizetype start = groupStart(source);
    const qsizetype old = m_groups.value(source).size();
    if (old > 0) {
        beginRemoveRows(QModelIndex(), int(start), int(start + old - 1));
        m_groups.remove(source);
        m_rowCount -= old;
        endRemoveRows();
    }
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(start), int(start + rows.size() - 1));
    m_groups.insert(source, std::move(packed));
    m_rowCount += rows.size();
    endInsertRows();
}

// Replaces all groups with one list group and drops any sort, so the header's reset handler hides
// the indicator. The merged setting stays, and keys are computed while it is on.
void ResultModel::setRows(const QList<ResultRow> &rows)
{
    beginResetModel();
    m_groups.clear();
    m_order.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_rowCount = rows.size();
    if (!rows.isEmpty()) {
        Group packed = pack(rows);
        if (m_merged) {
            NameKeys known;
            computeKeys(packed, known);
        }
        m_groups.insert(kListGroup, std::move(packed));
    }
    regroup();
    endResetModel();
}

// A merged row reads as its first hit, and an index out of range gives an empty row.
ResultRow ResultModel::row(int index) const
{
    if (index < 0 || index >= shownCount())
        return {};
    const auto [group, row] = locate(firstPlace(unitAt(index)));
    return group ? group->row(row) : ResultRow();
}

QList<ResultRow> ResultModel::rows() const
{
    QList<ResultRow> all;
    const qsizetype count = shownCount();
    all.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        all.append(row(int(i)));
    return all;
}
