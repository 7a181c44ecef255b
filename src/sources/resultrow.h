#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One hit of the result list: its four columns, in column order.
struct ResultRow
{
    QString name;
    QString category;
    QString updateTime;
    QString link;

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
