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
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
        return {};
    const ResultRow &row = m_rows.at(index.row());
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
    if (m_rows.isEmpty() && m_groupSizes.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_groupSizes.clear();
    endResetModel();
}

qsizetype ResultModel::groupStart(int engine) const
{
    qsizetype start = 0;
    for (auto it = m_groupSizes.cbegin(); it != m_groupSizes.cend() && it.key() < engine; ++it)
        start += it.value();
    return start;
}

void ResultModel::setEngineRows(int engine, const QList<ResultRow> &rows)
{
    const qsizetype start = groupStart(engine);
    const qsizetype old = m_groupSizes.value(engine, 0);
    if (old > 0) {
        beginRemoveRows(QModelIndex(), int(start), int(start + old - 1));
        m_rows.remove(start, old);
        m_groupSizes.remove(engine);
        endRemoveRows();
    }
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(start), int(start + rows.size() - 1));
    m_rows.insert(start, rows.size(), ResultRow());
    std::copy(rows.cbegin(), rows.cend(), m_rows.begin() + start);
    m_groupSizes.insert(engine, rows.size());
    endInsertRows();
}

void ResultModel::setRows(const QList<ResultRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    m_groupSizes.clear();
    if (!rows.isEmpty())
        m_groupSizes.insert(kListGroup, rows.size());
    endResetModel();
}

ResultRow ResultModel::row(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    return m_rows.at(index);
}
