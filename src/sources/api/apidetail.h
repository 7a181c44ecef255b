#pragma once

#include "apianswer.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// The detail answers of the collection API (the "ac=videolist" answer for one
// id), in both dialects: pure functions from the answer's bytes to the hit's
// title and detail page. The first item of the answer is the hit; an answer
// without items gives an empty page.
//
// Play strings hold groups separated by "$$$", entries separated by "#", and
// entries of the form label$address. A group goes to play source 2 (media
// players) when its name contains "m3u8" or its first entry's address ends in
// ".m3u8" (before any "?"); every other group goes to play source 1. Entries
// are written label$address, in order; an entry without a label gets
// "正片". Empty groups and entries are skipped, and each play source takes at
// most kMaxPlayEntries entries.
namespace sources {

// {"list": [{"vod_name", "vod_pic", "vod_content", "vod_play_from", "vod_play_url"}]}.
DetailAnswer parseJsonDetail(const QByteArray &body);

// <rss><list><video><name/><pic/><des/><dl><dd flag="..">...</dd></dl></video></list></rss>.
DetailAnswer parseXmlDetail(const QByteArray &body);

// The parser of the dialect; a form type gives a refused answer.
DetailAnswer parseApiDetail(SourceType dialect, const QByteArray &body);
// For a link whose source is gone: the dialect told by the answer's first
// byte that is not blank.
DetailAnswer parseApiDetail(const QByteArray &body);

// Adds one play group (its name and its play string) to the page.
void addPlayGroup(DetailPage &page, QStringView name, QStringView group);

} // namespace sources
