#pragma once

#include "sources/source.h"
#include "sources/sourcelist.h"
#include "sources/sourcestatus.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class SourceBook;
class SourceImport;

namespace sources {
class SourceCheck;
}

// The sources window ("FrmSources"): the list of sources in search order, and
// what users do with it. Every change is saved at once through the book; a
// change that cannot be saved is reported and not made. Imports are read and
// downloaded by SourceImport, which hands back their outcome. Dialogs go
// through SourceDialogs, messages through MsgBox.
class SourcesWindow : public QWidget
{
    Q_OBJECT

public:
    enum Column { EnabledColumn, NameColumn, TypeColumn, AddressColumn, StateColumn, ColumnCount };

    explicit SourcesWindow(SourceBook *book, QWidget *parent = nullptr);
    ~SourcesWindow() override;

    // The one window of `book`, made at the first call (centred over
    // `over`) and shown again at every later one.
    static SourcesWindow *showFor(SourceBook *book, QWidget *over = nullptr);

    QTableWidget *table() const { return m_table; }
    // The summary of the last import, check or export ("sourcesMessage").
    QString message() const;
    int currentSource() const;
    void setCurrentSource(int index);

public Q_SLOTS:
    void addSource();
    void editSource();
    void removeSource();
    void moveUp();
    void moveDown();
    void setSourceEnabled(int index, bool enabled);
    void restoreDefaults();
    void checkSources();
    void disableFailed();
    void importFile();
    void importAddress();
    void importBytes(const QByteArray &bytes);
    void exportList();

Q_SIGNALS:
    // The check has ended.
    void checkFinished();
    // An import has ended, whatever its outcome.
    void importFinished();

private:
    // Makes one change to the list (see SourceBook::change); a failure is
    // reported. True when made.
    bool save(const sources::SourceListChange &change);
    // Shows the state of the source at `row` as the last check left it.
    void showState(int row);
    void refresh();
    void moveSelected(int by);
    void setMessage(const QString &text);
    QString uniqueKey(const QList<sources::Source> &list) const;
    QString problemOf(const sources::Source &source, const QList<sources::Source> &others) const;

    SourceBook *m_book;
    QTableWidget *m_table;
    QLabel *m_message;
    QPushButton *m_disableFailedButton;
    sources::SourceCheck *m_check;
    SourceImport *m_import;
    QHash<QString, sources::SourceStatus> m_checked; // by key, from the last check
    bool m_filling = false;
};
