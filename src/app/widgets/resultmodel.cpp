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
    return parent.isValid() ? 0 : int(m_rowCount);
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= ColumnCount || role != Qt::DisplayRole)
        return {};
    return text(index.row(), index.column());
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

ResultModel::Group ResultModel::pack(const QList<ResultRow> &rows)
{
    Group group;
    qsizetype length = 0;
    for (const ResultRow &row : rows) {
        for (int column = 0; column < ColumnCount; ++column) {
            const QString &text = columnText(row, column);
            length += text.size();
            group.wide = group.wide || !text.isValidUtf16();
        }
    }
    group.bytes.reserve(group.wide ? length * qsizetype(sizeof(QChar)) : length * 3);
    group.starts.reserve(rows.size() * ColumnCount + 1);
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
    }
    group.starts.append(quint32(group.bytes.size()));
    group.bytes.squeeze();
    return group;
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
                     text(row, LinkColumn)};
}

std::pair<const ResultModel::Group *, qsizetype> ResultModel::locate(qsizetype place) const
{
    for (const Group &group : m_groups) {
        if (place < group.size())
            return {&group, place};
        place -= group.size();
    }
    return {nullptr, 0};
}

QString ResultModel::text(qsizetype index, int column) const
{
    const auto [group, row] = locate(listIndex(index));
    return group ? group->text(row, column) : QString();
}

// ---- Changes

void ResultModel::clear()
{
    if (m_rowCount == 0 && m_groups.isEmpty() && m_sortColumn < 0)
        return;
    beginResetModel();
    m_groups.clear();
    m_rowCount = 0;
    m_order.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    endResetModel();
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<qsizetype> listPlaces;
    listPlaces.reserve(before.size());
    for (const QModelIndex &index : before)
        listPlaces.append(listIndex(index.row()));
    m_sortColumn = column;
    m_sortOrder = order;
    applySort();
    // Persistent indexes (the selection) follow their rows.
    QList<int> shownAt(m_rowCount);
    for (qsizetype i = 0; i < m_rowCount; ++i)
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
    // The column's texts in list order, read once for the whole sort.
    QStringList keys;
    keys.reserve(m_rowCount);
    for (const Group &group : std::as_const(m_groups)) {
        for (qsizetype row = 0; row < group.size(); ++row)
            keys.append(group.text(row, m_sortColumn));
    }
    m_order.resize(m_rowCount);
    for (qsizetype i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), [&keys](int a, int b) { return keys.at(a) < keys.at(b); });
    else
        std::stable_sort(m_order.begin(), m_order.end(), [&keys](int a, int b) { return keys.at(b) < keys.at(a); });
}

qsizetype ResultModel::groupStart(int key) const
{
    qsizetype start = 0;
    for (auto it = m_groups.cbegin(); it != m_groups.cend() && it.key() < key; ++it)
        start += it->size();
    return start;
}

void ResultModel::setEngineRows(int engine, const QList<ResultRow> &rows)
{
    Group packed = pack(rows);
    if (m_sortColumn >= 0) {
        // Sorted: the new rows take their places among all the others.
        beginResetModel();
        m_rowCount -= m_groups.value(engine).size();
        m_groups.remove(engine);
        if (!rows.isEmpty()) {
            m_rowCount += rows.size();
            m_groups.insert(engine, std::move(packed));
        }
        applySort();
        endResetModel();
        return;
    }
    const qsizetype start = groupStart(engine);
    const qsizetype old = m_groups.value(engine).size();
    if (old > 0) {
        beginRemoveRows(QModelIndex(), int(start), int(start + old - 1));
        m_groups.remove(engine);
        m_rowCount -= old;
        endRemoveRows();
    }
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(start), int(start + rows.size() - 1));
    m_groups.insert(engine, std::move(packed));
    m_rowCount += rows.size();
    endInsertRows();
}

void ResultModel::setRows(const QList<ResultRow> &rows)
{
    beginResetModel();
    m_groups.clear();
    m_order.clear();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    m_rowCount = rows.size();
    if (!rows.isEmpty())
        m_groups.insert(kListGroup, pack(rows));
    endResetModel();
}

ResultRow ResultModel::row(int index) const
{
    if (index < 0 || index >= m_rowCount)
        return {};
    const auto [group, row] = locate(listIndex(index));
    return group ? group->row(row) : ResultRow();
}

QList<ResultRow> ResultModel::rows() const
{
    QList<ResultRow> all;
    all.reserve(m_rowCount);
    for (qsizetype i = 0; i < m_rowCount; ++i)
        all.append(row(int(i)));
    return all;
}
