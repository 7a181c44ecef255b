#pragma once

#include "hlsplaylist.h"

#include <QList>
#include <QString>

// Which runs of a media playlist are inserted advertising.
//
// Ads are spliced in as runs of segments between discontinuities. The run
// that holds the most running time is the film; every other run is weighed
// against it:
//   - a cue tag (#EXT-X-CUE-OUT … #EXT-X-CUE-IN, an SCTE-35 date range)
//     announces a break over most of the run: 3 points;
//   - its segments live on another host: 2 points, or only in another
//     folder of the same host: 1 point;
//   - the film's segments share one name pattern and the run's do not: 1;
//   - its usual segment length differs from the film's: 1, and 1 more when
//     it is one of the lengths ad segments are cut to (2 s, 3 s, 3.333 s);
//   - it cuts into the film's numbering (the film's segment before it and
//     after it are numbered one after the other): 2;
//   - the same run of lengths, or the same segment, comes back elsewhere: 1.
// A run in the middle is an ad from 2 points on. A run at the start or the
// end may be an opening or an ending joined to the episode: it needs 3 points
// and a sign no opening has (a cue, another host, ad lengths, a repeat).
// Only runs of at most a minute count, unless a cue announces them.
//
// What keeps the film whole: a playlist without discontinuities, or one that
// is still growing (a live stream), is never judged; when the runs judged to
// be ads would take more than a quarter of the running time, none is.
namespace hls {

struct AdVerdict
{
    QList<bool> adBlocks; // one per block of the playlist
    qsizetype segments = 0;
    double seconds = 0;
    QString note; // why nothing was taken, when the rules held back
};

AdVerdict findAds(const MediaPlaylist &playlist);

} // namespace hls
