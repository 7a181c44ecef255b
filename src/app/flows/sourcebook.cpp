/*
 * Keeps the program's source list in memory, starting from the default sources until `load` reads
 * the program folder's file. `replace` writes the file first and swaps the list only after the
 * write succeeds. Both `load` and a successful `replace` emit `changed` with the new list.
 */
#include "sourcebook.h"

#include "app/desktop/msgbox.h"

#include "sources/sourcelist.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

SourceBook::SourceBook(const QString &programFolder, QObject *parent)
    : QObject(parent), m_folder(programFolder), m_sources(sources::defaultSources())
{
}

QString SourceBook::filePath() const
{
    return sources::listFilePath(m_folder);
}

void SourceBook::load(QWidget *parent)
{
    sources::LoadedSources loaded = sources::loadSources(m_folder);
    m_sources = loaded.sources;
    // A slot connected to `changed` may delete this book, so the warning is shown only if the book
    // is still alive after the emit.
    const QPointer<SourceBook> alive(this);
    Q_EMIT changed(m_sources);
    if (alive && !loaded.message.isEmpty())
        MsgBox::show(parent, loaded.message, u"资源站"_s, MsgBox::Icon::Warning);
}

Expected<void> SourceBook::replace(const QList<sources::Source> &list)
{
    const Expected<void> saved = sources::writeSourceList(filePath(), list);
    if (!saved)
        return saved;
    m_sources = list;
    Q_EMIT changed(m_sources);
    return {};
}
