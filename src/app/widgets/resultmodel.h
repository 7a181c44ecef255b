#pragma once

#include "sources/resultrow.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QStringView>

#include <array>
#include <utility>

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
    // The rows of one group, packed: a long list holds tens of thousands of
    // rows, and four strings of their own per row cost twice the memory of
    // their texts. The texts stand one after another in UTF-8 (in UTF-16
    // when one of them is not valid Unicode, so that every text comes back
    // as it went in), with where each begins: four per row, and the end.
    struct Group
    {
        QByteArray bytes;
        QList<quint32> starts;
        bool wide = false;

        qsizetype size() const { return starts.isEmpty() ? 0 : (starts.size() - 1) / ColumnCount; }
        QString text(qsizetype row, int column) const;
        ResultRow row(qsizetype row) const;
    };
    static Group pack(const QList<ResultRow> &rows);

    qsizetype groupStart(int key) const;
    // The group holding the row at `place` in list order, and its row there.
    std::pair<const Group *, qsizetype> locate(qsizetype place) const;
    QString text(qsizetype index, int column) const;
    void applySort();
    qsizetype listIndex(qsizetype index) const { return m_order.isEmpty() ? index : m_order.at(index); }

    QMap<int, Group> m_groups; // group key -> its rows, in list order
    qsizetype m_rowCount = 0;
    // Sorted, the rows show in this order (places in list order); empty
    // otherwise.
    QList<int> m_order;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
