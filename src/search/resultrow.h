#pragma once

#include <QString>

// One row of the result list: name, category, update time and link.
struct ResultRow
{
    QString name, category, updateTime, link;

    // The four columns joined by "--" in column order, nothing escaped.
    QString recordLine() const
    {
        const QString sep = QStringLiteral("--");
        return name + sep + category + sep + updateTime + sep + link;
    }

    friend bool operator==(const ResultRow &, const ResultRow &) = default;
};
