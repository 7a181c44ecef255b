#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

// What a hit's own page yields: the poster address exactly as cut (possibly
// empty or relative), the synopsis as cut (tags and character references
// included), and the two play sources. Each play entry is label + "$" +
// address, exactly as the page holds it, in page order. A play source holds
// at most kMaxEntriesPerSource entries; `truncated` says that a page held
// more and the rest were left out.
constexpr qsizetype kMaxEntriesPerSource = 50000;

struct DetailPage
{
    QString posterUrl;
    QString synopsis;
    QStringList source1; // for playback in a web browser
    QStringList source2; // for media players (m3u8 addresses)
    bool truncated = false;

    friend bool operator==(const DetailPage &, const DetailPage &) = default;
};

Q_DECLARE_METATYPE(DetailPage)
