#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One hit of the result list: its four columns, in column order, and the
// year the site gives in a field of its own (0 when none), which is not
// shown: it tells titles of the same name apart.
struct ResultRow
{
    QString name;
    QString category;
    QString updateTime;
    QString link;
    int year = 0;

    // The four columns joined by "--": one line of the favourites file,
    // which reads back as the same columns. The name is written as it is,
    // unless it ends in a dash; in the other columns, a dash that would meet
    // another one is kept apart from it: by a word joiner (U+2060) in the
    // category and the time, by writing it "%2D" in the link.
    QString recordLine() const;

    friend bool operator==(const ResultRow &, const ResultRow &) = default;
};

Q_DECLARE_METATYPE(ResultRow)
Q_DECLARE_TYPEINFO(ResultRow, Q_RELOCATABLE_TYPE);
