#pragma once

#include "sources/source.h"
#include "sources/sourcebook.h"

#include <QList>
#include <QTemporaryDir>

// A source book that holds `list`, kept in a folder of its own that goes
// with it: the book a search or an opener under test reads.
class ListBook
{
public:
    explicit ListBook(const QList<sources::Source> &list) : m_book(m_folder.path())
    {
        m_saved = m_folder.isValid() && bool(m_book.replace(list));
    }

    // False when the list could not be saved; a test checks it first.
    bool isValid() const { return m_saved; }
    const SourceBook *book() const { return &m_book; }

private:
    QTemporaryDir m_folder;
    SourceBook m_book;
    bool m_saved = false;
};
