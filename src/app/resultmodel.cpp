/*
 * Keeps every row once, in list order, in m_listRows, with each engine's rows in one contiguous
 * group whose length m_groupSizes holds; QMap iterates keys in ascending order, so the groups
 * stand in engine order. Sorting never moves rows: applySort() fills m_order with places in
 * m_listRows, and shown() and listIndex() map a shown row to its stored place. Unsorted,
 * setEngineRows() sends precise remove and insert signals; sorted, it resets the model. setRows()
 * and clear() drop the sort.
 */
#include "resultmodel.h"

#include <algorithm>
#include <limits>

namespace {

// The group that setRows() fills; it stands before every engine's group.
constexpr int kListGroup = std::numeric_limits<int>::min();

} // namespace

ResultModel::ResultModel(QObject *parent) : QAbstractTableModel(parent) {}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_listRows.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end and any role but display give an empty value.
    if (!index.isValid() || index.row() >= m_listRows.size() || role != Qt::DisplayRole)
        return {};
    const ResultRow &row = shown(index.row());
    switch (index.column()) {
    case NameColumn:
        return row.name;
    case CategoryColumn:
        return row.category;
    case UpdateTimeColumn:
        return row.updateTime;
    case LinkColumn:
        return row.link;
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

void ResultModel::clear()
{
    // With nothing to clear, no reset is sent, so attached views keep their state.
    if (m_listRows.isEmpty() && m_groupSizes.isEmpty() && m_sortColumn < 0)
        return;
    beginResetModel();
    m_listRows.clear();
    m_order.clear();
    m_groupSizes.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    endResetModel();
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index is first turned into its place in list order, which the sort does not
    // change; shown row numbers do change.
    const QModelIndexList before = persistentIndexList();
    QList<qsizetype> listPlaces;
    listPlaces.reserve(before.size());
    for (const QModelIndex &index : before)
        listPlaces.append(listIndex(index.row()));
    m_sortColumn = column;
    m_sortOrder = order;
    applySort();
    // Persistent indexes (the selection) follow their rows.
    QList<int> shownAt(m_listRows.size());
    // Inverts the order: shownAt[list place] = shown row. With m_order = {2, 0, 1}, shownAt = {1,
    // 2, 0}, so an index on list place 2 moves to row 0.
    for (qsizetype i = 0; i < m_listRows.size(); ++i)
        shownAt[listIndex(i)] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(createIndex(shownAt.at(listPlaces.at(i)), before.at(i).column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::applySort()
{
    m_order.clear();
    if (m_sortColumn < 0)
        return;
    // The key refers into m_listRows; any column not listed, NameColumn included, sorts by name.
    const auto key = [this, column = m_sortColumn](int place) -> const QString & {
        const ResultRow &row = m_listRows.at(place);
        switch (column) {
        case CategoryColumn:
            return row.category;
        case UpdateTimeColumn:
            return row.updateTime;
        case LinkColumn:
            return row.link;
        default:
            return row.name;
        }
    };
    m_order.resize(m_listRows.size());
    for (qsizetype i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    // A stable sort keeps equal keys in list order, and descending swaps the arguments instead of
    // reversing, so ties stay in list order both ways.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), [&key](int a, int b) { return key(a) < key(b); });
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&key](int a, int b) { return key(b) < key(a); });
}

// Sums the sizes of groups with lower keys. With groups {0: 3, 2: 5}, engine 1 and engine 2 both
// start at 3; kListGroup, the lowest int, always starts at 0.
qsizetype ResultModel::groupStart(int engine) const
{
    qsizetype start = 0;
    for (auto it = m_groupSizes.cbegin(); it != m_groupSizes.cend() && it.key() < engine; ++it)
        start += it.value();
    return start;
}

void ResultModel::setEngineRows(int engine, const QList<ResultRow> &rows)
{
    // Sorted, the group's rows are scattered among the shown rows, so no single range can be
    // signalled; the reset drops all persistent indexes.
    if (m_sortColumn >= 0) {
        // Sorted: the new rows take their places among all the others.
        const qsizetype start = groupStart(engine);
        const qsizetype old = m_groupSizes.value(engine, 0);
        beginResetModel();
        m_listRows.remove(start, old);
        m_listRows.insert(start, rows.size(), ResultRow());
        std::copy(rows.cbegin(), rows.cend(), m_listRows.begin() + start);
        m_groupSizes.remove(engine);
        // An empty group leaves no key, so clear() and groupStart() do not count it.
        if (!rows.isEmpty())
            m_groupSizes.insert(engine, rows.size());
        applySort();
        endResetModel();
        return;
    }
    const qsizetype start = groupStart(engine);
    const qsizetype old = m_groupSizes.value(engine, 0);
    // The old group goes as one contiguous range and the new one comes in at the same start, so
    // persistent indexes in later groups shift with the signals.
    if (old > 0) {
        beginRemoveRows(QModelIndex(), int(start), int(start + old - 1));
        m_listRows.remove(start, old);
        m_groupSizes.remove(engine);
        endRemoveRows();
    }
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(start), int(start + rows.size() - 1));
    m_listRows.insert(start, rows.size(), ResultRow());
    std::copy(rows.cbegin(), rows.cend(), m_listRows.begin() + start);
    m_groupSizes.insert(engine, rows.size());
    endInsertRows();
}

void ResultModel::setRows(const QList<ResultRow> &rows)
{
    beginResetModel();
    m_listRows = rows;
    m_order.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_groupSizes.clear();
    // The whole list becomes the kListGroup group, ahead of any engine group added later.
    if (!rows.isEmpty())
        m_groupSizes.insert(kListGroup, rows.size());
    endResetModel();
}

ResultRow ResultModel::row(int index) const
{
    // `index` is a shown row, mapped through the sort order.
    if (index < 0 || index >= m_listRows.size())
        return {};
    return shown(index);
}

QList<ResultRow> ResultModel::rows() const
{
    // Without a sort the stored order is the shown order.
    if (m_order.isEmpty())
        return m_listRows;
    QList<ResultRow> all;
    all.reserve(m_listRows.size());
    for (const int place : m_order)
        all.append(m_listRows.at(place));
    return all;
}
