#pragma once

#include <QString>

// One hit of the result list: its four columns, in column order.
struct ResultRow
{
    QString name, category, updateTime, link;

    // The four columns joined by "--", without escaping.
    QString recordLine() const
    {
        using namespace Qt::Literals::StringLiterals;
        return name + u"--"_s + category + u"--"_s + updateTime + u"--"_s + link;
    }

    friend bool operator==(const ResultRow &, const ResultRow &) = default;
};
