/*
 * Shows a list of play entries through a model and view pair. The model holds the entries, and the
 * delegate sizes every row. Uniform item sizes make the view measure only the first row, so the
 * delegate gives it the size of the widest of the longest entries instead. After each reset or
 * append, the model finds up to kMeasured candidate rows to measure. PlayList offers a list-widget
 * style interface, with row-based helpers, over this model.
 */
#include "playentrylist.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Lines measured to find the widest: the longest entries by characters.
constexpr int kMeasured = 16;

} // namespace

// A flat, read-only list of strings; row i shows entries[i].
class PlayListModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Child indexes get no rows, which keeps the model a single flat level.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_entries.at(index.row());
        return {};
    }

    void setEntries(const QStringList &entries)
    {
        beginResetModel();
        m_entries = entries;
        endResetModel();
        // The candidates are recomputed only after endResetModel, so the view's first size request
        // already sees the new entries.
        findWidest();
    }

    void append(const QStringList &entries)
    {
        if (entries.isEmpty())
            return;
        // The new rows follow the existing ones: with 3 entries and 2 appended, rows 3 to 4 are
        // announced.
        beginInsertRows({}, int(m_entries.size()), int(m_entries.size() + entries.size() - 1));
        m_entries.append(entries);
        endInsertRows();
        findWidest();
    }

    const QStringList &entries() const { return m_entries; }
    const QList<int> &widest() const { return m_widest; }

private:
    // The rows of the longest entries; the widest line is among them.
    void findWidest()
    {
        QList<int> rows(m_entries.size());
        for (int i = 0; i < rows.size(); ++i)
            rows[i] = i;
        const auto longer = [this](int a, int b) { return m_entries.at(a).size() > m_entries.at(b).size(); };
        // With fewer entries than kMeasured, every row is kept; for example, 5 entries keep all 5.
        const qsizetype kept = std::min<qsizetype>(kMeasured, rows.size());
        // Only the first `kept` rows are ordered, longest first by character count; the order of
        // the rest does not matter.
        std::partial_sort(rows.begin(), rows.begin() + kept, rows.end(), longer);
        rows.resize(kept);
        m_widest = rows;
    }

    QStringList m_entries;
    QList<int> m_widest;
};

namespace {

// With every line of one size, the view asks the size of the first line
// only: it is given the size of the widest of the longest entries.
class PlayListDelegate final : public QStyledItemDelegate
{
public:
    PlayListDelegate(const PlayListModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The rows' own hints are taken and grown to the largest width and height among the
        // candidates, because the longest by characters need not be the widest in pixels.
        for (const int row : m_model->widest())
            size = size.expandedTo(QStyledItemDelegate::sizeHint(option, m_model->index(row)));
        return size;
    }

private:
    const PlayListModel *m_model;
};

} // namespace

PlayList::PlayList(QWidget *parent) : QListView(parent), m_model(new PlayListModel(this))
{
    setModel(m_model);
    setItemDelegate(new PlayListDelegate(m_model, this));
    // This relies on the delegate above, since only one row's hint is asked for.
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void PlayList::setEntries(const QStringList &entries)
{
    m_model->setEntries(entries);
}

void PlayList::addItem(const QString &entry)
{
    m_model->append({entry});
}

void PlayList::addItems(const QStringList &entries)
{
    // An empty list is filled by a reset rather than an insert, so the widest rows are measured
    // from scratch.
    if (m_model->entries().isEmpty())
        m_model->setEntries(entries);
    else
        m_model->append(entries);
}

void PlayList::clear()
{
    m_model->setEntries({});
}

const QStringList &PlayList::entries() const
{
    return m_model->entries();
}

QString PlayList::entry(int row) const
{
    // A row out of range gives an empty string instead of failing.
    return row >= 0 && row < count() ? m_model->entries().at(row) : QString();
}

int PlayList::count() const
{
    return int(m_model->entries().size());
}

QModelIndex PlayList::indexOf(int row) const
{
    return m_model->index(row);
}

int PlayList::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void PlayList::setCurrentRow(int row)
{
    setCurrentIndex(m_model->index(row));
}

int PlayList::selectedRow() const
{
    const QModelIndex index = currentIndex();
    // A current index can exist with nothing selected; this returns -1 in that case, while
    // currentRow would not.
    return index.isValid() && selectionModel()->isSelected(index) ? index.row() : -1;
}
