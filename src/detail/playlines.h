#pragma once

#include "linefigures.h"
#include "sources/detailpage.h"

#include <QList>
#include <QString>
#include <QStringList>

// The lines a hit offers: one per play source that has entries. A merged
// row's hits together offer the lines of all of them, which the detail
// page lists to choose from and to probe.
struct PlayLine
{
    qsizetype hit = 0;    // which hit of the row
    int playSource = 0;   // 0 for play source ①, 1 for play source ②
    QString siteName;     // the name of the hit's source
    QString probeAddress; // what a probe asks for: the first m3u8 entry's address, else the first entry's
    LineFigures figures;

    friend bool operator==(const PlayLine &, const PlayLine &) = default;
};

namespace lines {

// The lines of one hit's page, in play-source order.
QList<PlayLine> linesOfPage(qsizetype hit, const QString &siteName, const DetailPage &page);

// The address a probe of a play source asks for: that of its first entry
// whose address names an m3u8 file, else that of its first entry; empty for
// no entries.
QString probeAddressOf(const QStringList &entries);

// "源名 · 播放源②", and after a probe " — " and its figures.
QString lineText(const PlayLine &line);

} // namespace lines
