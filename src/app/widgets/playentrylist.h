#pragma once

#include <QListView>
#include <QStringList>

class PlayListModel;

// A list of play entries, one line each. A page may hold tens of thousands of
// them: the list is a view over the entries kept packed (not an item each),
// every line has the same height, and only the lines in sight are measured
// and drawn. The widest line is found from the longest
// entries, so a long address can still be scrolled to.
class PlayList final : public QListView
{
    Q_OBJECT

public:
    explicit PlayList(QWidget *parent = nullptr);

    void setEntries(const QStringList &entries);
    void addItem(const QString &entry);
    void addItems(const QStringList &entries);
    void clear();

    QStringList entries() const;
    QString entry(int row) const;
    int count() const;
    QModelIndex indexOf(int row) const;

    // The current line, -1 when there is none.
    int currentRow() const;
    void setCurrentRow(int row);
    // The current line when it is also selected, else -1.
    int selectedRow() const;

private:
    PlayListModel *m_model;
};
