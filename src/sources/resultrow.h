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

    // The four columns joined by "--", without escaping: one line of the
    // favourites file.
    QString recordLine() const;

    friend bool operator==(const ResultRow &, const ResultRow &) = default;
};

Q_DECLARE_METATYPE(ResultRow)
Q_DECLARE_TYPEINFO(ResultRow, Q_RELOCATABLE_TYPE);
