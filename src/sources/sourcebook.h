#pragma once

#include "source.h"
#include "sourcelist.h"
#include "text/expected.h"

#include <QList>
#include <QObject>
#include <QString>

// The program's list of sources, the one the search, the opener and the
// sources window all read: read from the program folder at start and saved
// there, atomically, with every change; `changed` tells those who show it. Another running copy of the
// program may change the file too: each change takes the file's lock, is
// made to the list in the file at that moment and saved, and the book then
// holds that list. A change that cannot be saved is not made: the file
// stays as it was.
class SourceBook : public QObject
{
    Q_OBJECT

public:
    explicit SourceBook(const QString &programFolder, QObject *parent = nullptr);

    // Reads the program folder's list. A broken file gives the default list
    // and a message to show once; empty when the file was fine or absent.
    QString load();
    // Takes the list in the file when another copy has changed it.
    void reload();

    const QList<sources::Source> &sources() const { return m_sources; }
    QString filePath() const;

    // Makes one change to the file's list of the moment (see
    // sources::changeSourceList) and makes the result the program's list.
    Expected<void> change(const sources::SourceListChange &change);
    // Saves `list` as the whole list and makes it the program's list.
    Expected<void> replace(const QList<sources::Source> &list);

Q_SIGNALS:
    void changed(const QList<sources::Source> &list);

private:
    void take(const QList<sources::Source> &list);

    QString m_folder;
    QList<sources::Source> m_sources;
};
