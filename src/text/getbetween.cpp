#include "getbetween.h"

QStringView getBetweenView(QStringView text, QStringView start, QStringView end)
{
    if (start.isEmpty() || text.isEmpty())
        return {};
    const qsizetype first = text.indexOf(start);
    if (first < 0)
        return {};
    const qsizetype from = first + start.size();
    const QStringView rest = text.mid(from);

    // Where the end marker starts, or the end of the text when it has none.
    qsizetype endAt = end.isEmpty() ? -1 : rest.indexOf(end);
    // An end marker only counts when it lies wholly before the next start
    // marker, so look for that start marker only up to the end of the end
    // marker: anything further cannot change the cut.
    qsizetype window = rest.size();
    if (endAt >= 0)
        window = qMin(rest.size(), endAt + end.size() + start.size() - 1);
    const qsizetype nextStart = rest.first(window).indexOf(start);

    if (nextStart >= 0 && (endAt < 0 || endAt + end.size() > nextStart))
        return rest.first(nextStart);
    if (endAt >= 0)
        return rest.first(endAt);
    return rest;
}

QString GetBetween(QStringView text, QStringView start, QStringView end)
{
    return getBetweenView(text, start, end).toString();
}
