/*
 * Builds a row's favourites line: the four columns joined by "--" in column order.
 */
#include "resultrow.h"

using namespace Qt::Literals::StringLiterals;

QString ResultRow::recordLine() const
{
    return name + u"--"_s + category + u"--"_s + updateTime + u"--"_s + link;
}
