#include "playentrylist.h"

#include <QAbstractListModel>
#include <QStringEncoder>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Lines measured to find the widest: the longest entries by characters.
constexpr int kMeasured = 16;

} // namespace

// The entries, packed: a page may hold tens of thousands, and a string of
// their own each costs twice the memory of their texts. The texts stand one
// after another in UTF-8 (in UTF-16 when one of them is not valid Unicode, so
// that every entry comes back as it went in), with where each begins, and
// the end.
class PlayListModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= count())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return entry(index.row());
        return {};
    }

    void setEntries(const QStringList &entries)
    {
        beginResetModel();
        pack(entries);
        endResetModel();
        findWidest();
    }

    void append(const QStringList &entries)
    {
        if (entries.isEmpty())
            return;
        const int first = count();
        beginInsertRows({}, first, int(first + entries.size() - 1));
        pack(this->entries() + entries);
        endInsertRows();
        findWidest();
    }

    int count() const { return m_starts.isEmpty() ? 0 : int(m_starts.size() - 1); }

    QString entry(qsizetype row) const
    {
        const qsizetype begin = m_starts.at(row);
        const qsizetype length = qsizetype(m_starts.at(row + 1)) - begin;
        if (m_wide)
            return QString(reinterpret_cast<const QChar *>(m_bytes.constData() + begin),
                           length / qsizetype(sizeof(QChar)));
        return QString::fromUtf8(m_bytes.constData() + begin, length);
    }

    QStringList entries() const
    {
        QStringList all;
        all.reserve(count());
        for (int row = 0; row < count(); ++row)
            all.append(entry(row));
        return all;
    }

    const QList<int> &widest() const { return m_widest; }

private:
    void pack(const QStringList &entries)
    {
        qsizetype length = 0;
        bool wide = false;
        for (const QString &entry : entries) {
            length += entry.size();
            wide = wide || !entry.isValidUtf16();
        }
        QByteArray bytes;
        QList<quint32> starts;
        starts.reserve(entries.size() + 1);
        if (wide) {
            bytes.reserve(length * qsizetype(sizeof(QChar)));
            for (const QString &entry : entries) {
                starts.append(quint32(bytes.size()));
                bytes.append(reinterpret_cast<const char *>(entry.constData()),
                             entry.size() * qsizetype(sizeof(QChar)));
            }
        } else {
            // At most three bytes of UTF-8 for each UTF-16 unit.
            bytes.resize(length * 3);
            QStringEncoder encoder(QStringConverter::Utf8);
            char *end = bytes.data();
            for (const QString &entry : entries) {
                starts.append(quint32(end - bytes.constData()));
                end = encoder.appendToBuffer(end, entry);
            }
            bytes.truncate(end - bytes.constData());
        }
        if (!entries.isEmpty())
            starts.append(quint32(bytes.size()));
        bytes.squeeze();
        m_bytes = std::move(bytes);
        m_starts = std::move(starts);
        m_wide = wide;
    }

    // The rows of the longest entries; the widest line is among them.
    void findWidest()
    {
        QList<int> rows(count());
        for (int i = 0; i < rows.size(); ++i)
            rows[i] = i;
        const auto longer = [this](int a, int b) {
            return m_starts.at(a + 1) - m_starts.at(a) > m_starts.at(b + 1) - m_starts.at(b);
        };
        const qsizetype kept = std::min<qsizetype>(kMeasured, rows.size());
        std::partial_sort(rows.begin(), rows.begin() + kept, rows.end(), longer);
        rows.resize(kept);
        m_widest = rows;
    }

    QByteArray m_bytes;
    QList<quint32> m_starts;
    bool m_wide = false;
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
    if (m_model->count() == 0)
        m_model->setEntries(entries);
    else
        m_model->append(entries);
}

void PlayList::clear()
{
    m_model->setEntries({});
}

QStringList PlayList::entries() const
{
    return m_model->entries();
}

QString PlayList::entry(int row) const
{
    return row >= 0 && row < count() ? m_model->entry(row) : QString();
}

int PlayList::count() const
{
    return m_model->count();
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
    return index.isValid() && selectionModel()->isSelected(index) ? index.row() : -1;
}
