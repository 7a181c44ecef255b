#pragma once

#include "sources/source.h"
#include "text/expected.h"

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

// The program's list of sources: read from the program folder at start and
// saved there, atomically, with every change. A change that cannot be saved
// is not made: the list and the file stay as they were.
class SourceBook : public QObject
{
    Q_OBJECT

public:
    explicit SourceBook(const QString &programFolder, QObject *parent = nullptr);

    // Reads the program folder's list; a broken file is reported once in a
    // message box over `parent` (the default list is used then).
    void load(QWidget *parent);

    const QList<sources::Source> &sources() const { return m_sources; }
    QString filePath() const;

    // Saves `list` and makes it the program's list.
    Expected<void> replace(const QList<sources::Source> &list);

Q_SIGNALS:
    void changed(const QList<sources::Source> &list);

private:
    QString m_folder;
    QList<sources::Source> m_sources;
};
