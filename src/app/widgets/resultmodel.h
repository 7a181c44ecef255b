#pragma once

#include "sources/resultrow.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <utility>

// The rows of the result list, grouped by the source that found them. Groups
// stand in the order of their sources in the list, whatever order they
// arrive in. Sorting by a column shows the rows in that column's order
// (stable); clear() and setRows() bring back list order.
//
// Merged (setMerged), hits of the same title (titles::titleKey, and the same
// year where both give one) show as one row in the place of their first hit:
// its name followed by "（<n> 个源）", its category, time and link. A title
// only one hit has keeps its plain row. row() gives a merged row's first hit
// as listed; hits() all of them.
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
    // Puts `rows` as the group of `source` (its position in the source
    // list), after the groups of lower sources and before those of higher
    // ones; rows the source gave before are replaced. Rows of other groups
    // keep their selection.
    void setSourceRows(int source, const QList<ResultRow> &rows);
    // Shows exactly `rows`, as one group (the favourites).
    void setRows(const QList<ResultRow> &rows);

    // The row at `index`; an empty row when there is none. For a merged row,
    // its first hit as listed.
    ResultRow row(int index) const;
    // Every row, as shown.
    QList<ResultRow> rows() const;

    // Shows hits of the same title as one row, or every hit on its own row
    // again; the list regroups at once and keeps doing so as rows arrive.
    void setMerged(bool merged);
    bool isMerged() const { return m_merged; }
    // The hits the row at `index` stands for, in list order: one for a plain
    // row, each of the group for a merged one.
    QList<ResultRow> hits(int index) const;
    // Their places in list order (the order they were given in).
    QList<qsizetype> hitPlaces(int index) const;
    // The row shown at `index` whose first hit has `link`; -1 when none.
    int indexOfLink(const QString &link) const;

    // How a hit's row is marked: bold, and a tooltip (plain text). A merged
    // row is bold when one of its hits is, and shows their tooltips.
    struct Mark
    {
        bool bold = false;
        QString toolTip;
    };
    void setMark(const QString &link, const Mark &mark);
    void clearMarks();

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
        QList<quint16> years;    // per row; empty when no row gives one
        QStringList keys;        // per row while merged: its title key
        QList<quint16> keyYears; // and the year it is grouped by (its own, else one in its name)
        bool wide = false;

        qsizetype size() const { return starts.isEmpty() ? 0 : (starts.size() - 1) / ColumnCount; }
        QString text(qsizetype row, int column) const;
        QByteArrayView textBytes(qsizetype row, int column) const;
        ResultRow row(qsizetype row) const;
        int year(qsizetype row) const { return years.isEmpty() ? 0 : years.at(row); }
    };
    // A name's title key and the year in it, by the name's packed bytes:
    // hits of one title mostly have one name, whose key is then made once.
    struct NameKey
    {
        QString key;
        quint16 yearInName = 0;
    };
    struct NameKeys
    {
        QHash<QByteArrayView, NameKey> narrow; // names of UTF-8 groups
        QHash<QByteArrayView, NameKey> wide;   // names of UTF-16 groups
    };
    static Group pack(const QList<ResultRow> &rows);
    // `known` must not outlive the group, whose bytes it points into.
    static void computeKeys(Group &group, NameKeys &known);

    qsizetype groupStart(int key) const;
    // The group holding the row at `place` in list order, and its row there.
    std::pair<const Group *, qsizetype> locate(qsizetype place) const;
    QString text(qsizetype index, int column) const;
    QString unitText(qsizetype unit, int column) const;
    Mark markOf(qsizetype index) const;
    void applySort();
    void regroup();
    qsizetype shownCount() const { return m_merged ? qMax<qsizetype>(0, m_mergedStarts.size() - 1) : m_rowCount; }
    // The unit shown at `index`: a place in list order, or a merged row.
    qsizetype unitAt(qsizetype index) const { return m_order.isEmpty() ? index : m_order.at(index); }
    // The place in list order of the unit's first hit.
    qsizetype firstPlace(qsizetype unit) const { return m_merged ? m_mergedPlaces.at(m_mergedStarts.at(unit)) : unit; }
    qsizetype hitCount(qsizetype unit) const
    {
        return m_merged ? m_mergedStarts.at(unit + 1) - m_mergedStarts.at(unit) : 1;
    }

    QMap<int, Group> m_groups; // group key -> its rows, in list order
    qsizetype m_rowCount = 0;
    // Sorted, the rows show in this order (units: places in list order, or
    // merged rows); empty otherwise.
    QList<int> m_order;
    // Merged: the places of the merged rows' hits, one row after the other,
    // and where each row's begin (with the end).
    bool m_merged = false;
    QList<int> m_mergedPlaces;
    QList<int> m_mergedStarts;
    QHash<QString, Mark> m_marks; // by link
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
