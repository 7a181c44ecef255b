/*
 * Holds the program's source list, keeps it in step with the list file, and emits changed only
 * when the held list really differs. Every edit goes through changeSourceList, so it applies to
 * the list the file holds at that moment.
 */
#include "sourcebook.h"

SourceBook::SourceBook(const QString &programFolder, QObject *parent)
    : QObject(parent), m_folder(programFolder), m_sources(sources::defaultSources())
{
}

QString SourceBook::filePath() const
{
    return sources::listFilePath(m_folder);
}

QString SourceBook::load()
{
    sources::LoadedSources loaded = sources::loadSources(m_folder);
    m_sources = loaded.sources;
    Q_EMIT changed(m_sources);
    return loaded.message;
}

void SourceBook::take(const QList<sources::Source> &list)
{
    // Equal lists emit nothing, so a reload that finds no change stays silent.
    if (list == m_sources)
        return;
    m_sources = list;
    Q_EMIT changed(m_sources);
}

void SourceBook::reload()
{
    take(sources::latestSourceList(filePath(), m_sources));
}

Expected<void> SourceBook::change(const sources::SourceListChange &change)
{
    const Expected<QList<sources::Source>> changed = sources::changeSourceList(filePath(), m_sources, change);
    if (!changed) {
        // The change was not made; what the book shows is at least the
        // list the file holds now.
        reload();
        return changed.error();
    }
    take(changed.value());
    return {};
}

Expected<void> SourceBook::replace(const QList<sources::Source> &list)
{
    // The lambda ignores the file's list, so `list` replaces whatever the file holds, changes by
    // other copies included.
    return change([list](const QList<sources::Source> &) -> Expected<QList<sources::Source>> { return list; });
}
