#include "getbetween.h"

#include "markerfind.h"

QStringView getBetweenView(QStringView text, QStringView start, QStringView end)
{
    if (start.isEmpty() || text.isEmpty())
        return {};
    return getBetweenViewAt(text, findMarker(text, start), start, end);
}

QStringView getBetweenViewAt(QStringView text, qsizetype startAt, QStringView start, QStringView end)
{
    if (startAt < 0 || start.isEmpty() || startAt > text.size() - start.size())
        return {};
    const QStringView rest = text.sliced(startAt + start.size());
    if (end.isEmpty()) {
        const qsizetype nextStart = findMarker(rest, start);
        return nextStart < 0 ? rest : rest.first(nextStart);
    }
    // Whichever begins first ends the field, found in one pass over the rest;
    // where both begin at the same place, the start marker.
    const MarkerHit hit = findFirstOf(rest, start, end);
    if (hit.at < 0)
        return rest;
    if (hit.which == 0)
        return rest.first(hit.at);
    // An end marker only counts when it lies wholly before the next start
    // marker: a start marker that begins inside the end marker still wins.
    // Anything further on cannot change the cut.
    if (end.size() > 1) {
        const qsizetype reach = qMin(rest.size(), hit.at + end.size() + start.size() - 1);
        if (const qsizetype nextStart = findMarker(rest.first(reach), start, hit.at + 1); nextStart >= 0)
            return rest.first(nextStart);
    }
    return rest.first(hit.at);
}

QString GetBetween(QStringView text, QStringView start, QStringView end)
{
    return getBetweenView(text, start, end).toString();
}
