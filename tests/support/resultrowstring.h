#pragma once

#include "sources/resultrow.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Readable failure messages for result rows: QCOMPARE finds this through the
// row's type.
inline char *toString(const ResultRow &row)
{
    return QTest::toString(u"{"_s + row.name + u" | "_s + row.category + u" | "_s + row.updateTime + u" | "_s + row.link
                           + u"}"_s);
}
