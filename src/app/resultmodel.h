#pragma once

#include "search/resultrow.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QStringView>

#include <array>

// The rows of the result list, grouped by the source that found them. Groups
// stand in the order of their sources in the list, whatever order they
// arrive in. Sorting by a column shows the rows in that column's order
// (stable); clear() and setRows() bring back list order.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, CategoryColumn, UpdateTimeColumn, LinkColumn, ColumnCount };

    struct ColumnHeader
    {
        QStringView text;
        int widthTwips;
    };
    // The four columns of a result row: header text and width. The link is
    // held in a zero-wide column and never seen.
    static constexpr std::array<ColumnHeader, ColumnCount> kColumns{{
        {u"资源名称", 5000},
        {u"影片类别", 2000},
        {u"更新时间", 2600},
        {u"链接地址", 0},
    }};

    explicit ResultModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Sorts by `column`; rows arriving later take their sorted places.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The column sorted by, -1 for list order.
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // No rows left, list order.
    void clear();
    // Puts `rows` as the group of `engine`, after the groups of lower
    // engines and before those of higher ones; rows the engine gave before
    // are replaced. Rows of other groups keep their selection.
    void setEngineRows(int engine, const QList<ResultRow> &rows);
    // Shows exactly `rows`, as one group (the favourites).
    void setRows(const QList<ResultRow> &rows);

    // The row at `index`; an empty row when there is none.
    ResultRow row(int index) const;
    // Every row, as shown.
    QList<ResultRow> rows() const;

private:
    qsizetype groupStart(int engine) const;
    void applySort();
    // The row shown at `index` (valid), and its place in list order.
    const ResultRow &shown(qsizetype index) const { return m_listRows.at(listIndex(index)); }
    qsizetype listIndex(qsizetype index) const { return m_order.isEmpty() ? index : m_order.at(index); }

    // The rows are kept once, in list order; sorted, the list shows them in
    // the order of m_order (places in m_listRows), which is empty otherwise.
    QList<ResultRow> m_listRows;
    QList<int> m_order;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QMap<int, qsizetype> m_groupSizes; // group key -> number of rows
};
