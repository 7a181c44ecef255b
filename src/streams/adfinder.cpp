/*
 * Judges which runs of a finished HLS media playlist are inserted ads. The longest run is taken as
 * the film, and the most common host, folder, file-name pattern and segment length of its segments
 * describe it. Every other run is scored on cue markers, address parts unlike the film's, its own
 * segment length, known ad lengths, a break in the film's file numbering, and repetition. Runs at
 * either end need a higher score and a strong sign. All marks are dropped when the marked runs
 * exceed a quarter of the running time.
 */
#include "adfinder.h"

#include <QHash>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace hls {

namespace {

// A run longer than this is never an ad unless cues cover most of it.
constexpr double kLongestAd = 60;      // seconds of one run without a cue
constexpr double kLargestShare = 0.25; // of the running time, for all ads together
// A run whose usual length is within 50 ms of the film's earns no ownLength point.
constexpr qint64 kSameLengthMs = 50;   // lengths closer than this are the same
// A run whose usual length is within kAdLengthSlackMs of one of these earns the adLength point.
constexpr qint64 kAdLengthsMs[] = {2000, 3000, 3333};
constexpr qint64 kAdLengthSlackMs = 5;
// These are the least scores for an ad run in the middle and for one at either end; a run at an
// end also needs a strong sign.
constexpr int kMiddleScore = 2;
constexpr int kEdgeScore = 3;

// The parts of a segment's address the rules compare.
struct Place
{
    // These views point into the segment's address, so a Place is only used while
    // playlist.segments lives.
    QStringView host;   // with its port
    QStringView folder; // the path up to its last '/'
    QString pattern;    // the file name with every run of digits as one '0'
    qint64 number = -1; // the last run of digits of the file name
};

Place placeOf(QStringView url)
{
    Place place;
    // Without "://", the host is read from the start up to the first '/', '?' or '#', so "a/b.ts"
    // gives host "a".
    qsizetype at = url.indexOf(u"://");
    at = at < 0 ? 0 : at + 3;
    qsizetype pathFrom = at;
    while (pathFrom < url.size() && url.at(pathFrom) != u'/' && url.at(pathFrom) != u'?' && url.at(pathFrom) != u'#')
        ++pathFrom;
    place.host = url.sliced(at, pathFrom - at);
    qsizetype pathEnd = pathFrom;
    while (pathEnd < url.size() && url.at(pathEnd) != u'?' && url.at(pathEnd) != u'#')
        ++pathEnd;
    const QStringView path = url.sliced(pathFrom, pathEnd - pathFrom);
    const qsizetype slash = path.lastIndexOf(u'/');
    place.folder = path.first(slash + 1);
    const QStringView name = path.sliced(slash + 1);

    // Written in place: appending a character at a time costs more than
    // the rest of the rules together.
    place.pattern.resize(name.size());
    QChar *pattern = place.pattern.data();
    qsizetype written = 0;
    qsizetype digitsFrom = -1, digitsEnd = -1;
    // "seg_00123.ts" gives pattern "seg_0.ts" and number 123. A last run of more than 15 digits
    // leaves number at -1, which keeps toLongLong within qint64.
    for (qsizetype k = 0; k < name.size(); ++k) {
        const QChar c = name.at(k);
        if (c.isDigit() && c.unicode() < 0x80) {
            if (k == 0 || !name.at(k - 1).isDigit()) {
                pattern[written++] = u'0';
                digitsFrom = k;
            }
            digitsEnd = k + 1;
        } else {
            pattern[written++] = c;
        }
    }
    place.pattern.truncate(written);
    if (digitsFrom >= 0 && digitsEnd - digitsFrom <= 15)
        place.number = name.sliced(digitsFrom, digitsEnd - digitsFrom).toLongLong();
    return place;
}

qint64 millis(double seconds)
{
    return qint64(std::llround(seconds * 1000));
}

// The value met most often, the earliest on a tie.
template <typename T> T mostCommon(const QList<T> &values, qsizetype *count = nullptr)
{
    // An empty list gives T{} and a count of 0. Only a strictly greater count replaces the best,
    // which keeps the earliest value on a tie.
    QHash<T, qsizetype> counts;
    T best{};
    qsizetype bestCount = 0;
    for (const T &value : values) {
        const qsizetype n = ++counts[value];
        if (n > bestCount) {
            best = value;
            bestCount = n;
        }
    }
    if (count)
        *count = bestCount;
    return best;
}

bool isAdLength(qint64 ms)
{
    for (const qint64 length : kAdLengthsMs) {
        if (std::abs(ms - length) <= kAdLengthSlackMs)
            return true;
    }
    return false;
}

} // namespace

AdVerdict findAds(const MediaPlaylist &playlist)
{
    AdVerdict verdict;
    const qsizetype blockCount = playlist.blocks.size();
    verdict.adBlocks.fill(false, blockCount);
    // adBlocks is already one false flag per run, so the early returns still give a full list.
    if (blockCount < 2)
        return verdict;
    if (!playlist.finished) {
        verdict.note = u"the playlist is still growing"_s;
        return verdict;
    }
    const double total = playlist.seconds();
    if (total <= 0)
        return verdict;

    const QList<Segment> &segments = playlist.segments;
    QList<Place> places;
    places.reserve(segments.size());
    for (const Segment &segment : segments)
        places.append(placeOf(segment.url));

    qsizetype main = 0;
    for (qsizetype b = 1; b < blockCount; ++b) {
        if (playlist.blocks.at(b).seconds > playlist.blocks.at(main).seconds)
            main = b;
    }

    // The film's look, from its longest run.
    const Block &film = playlist.blocks.at(main);
    QStringView filmHost, filmFolder;
    QString filmPattern;
    qint64 filmLength = 0;
    {
        QList<QStringView> hosts, folders;
        QList<QString> patterns;
        QList<qint64> lengths;
        for (qsizetype k = film.first; k < film.end; ++k) {
            hosts.append(places.at(k).host);
            folders.append(places.at(k).folder);
            patterns.append(places.at(k).pattern);
            // The run's last segment is left out of its lengths unless it is the only one, so a
            // shorter closing segment does not set the film's length.
            if (k + 1 < film.end || film.end - film.first == 1)
                lengths.append(millis(segments.at(k).duration));
        }
        filmHost = mostCommon(hosts);
        filmFolder = mostCommon(folders);
        qsizetype patternCount = 0;
        filmPattern = mostCommon(patterns, &patternCount);
        // The pattern counts only when at least four in five of the film's segments share it. With
        // 10 segments and 7 sharing, 35 < 40 clears it.
        if (patternCount * 5 < qsizetype(patterns.size()) * 4)
            filmPattern.clear(); // names without a pattern (hashes): nothing to compare
        filmLength = mostCommon(lengths);
    }
    const auto looksLikeFilm = [&](qsizetype k) {
        const Place &place = places.at(k);
        return place.host == filmHost && place.folder == filmFolder
               && (filmPattern.isEmpty() || place.pattern == filmPattern);
    };

    // Runs that come back: the same lengths in the same order, or the very
    // same segment.
    QList<bool> repeated(blockCount, false);
    {
        // Each non-film run is keyed by its lengths in order, such as "3000,3000,", and a second
        // run with the same key marks both. An address already seen in another run, including the
        // film, also marks both runs; byte-range segments are left out of that check.
        QHash<QString, qsizetype> firstWithLengths;
        QHash<QString, qsizetype> firstWithUrl;
        for (qsizetype b = 0; b < blockCount; ++b) {
            const Block &block = playlist.blocks.at(b);
            QString lengths;
            for (qsizetype k = block.first; k < block.end; ++k) {
                if (b != main)
                    lengths += QString::number(millis(segments.at(k).duration)) + u',';
                if (segments.at(k).byteRange)
                    continue; // parts of one file share its address
                const auto seen = firstWithUrl.constFind(segments.at(k).url);
                if (seen == firstWithUrl.cend()) {
                    firstWithUrl.insert(segments.at(k).url, b);
                } else if (*seen != b) {
                    repeated[b] = true;
                    repeated[*seen] = true;
                }
            }
            if (b == main)
                continue;
            const auto seen = firstWithLengths.constFind(lengths);
            if (seen == firstWithLengths.cend()) {
                firstWithLengths.insert(lengths, b);
            } else {
                repeated[b] = true;
                repeated[*seen] = true;
            }
        }
    }

    // The nearest film segment before each run and after it, for the
    // numbering rule.
    QList<qsizetype> filmBefore(blockCount, -1), filmAfter(blockCount, -1);
    // filmBefore[b] is the last segment of the nearest earlier run whose end looks like the film,
    // or -1 when there is none. filmAfter mirrors it from the right.
    for (qsizetype b = 1; b < blockCount; ++b) {
        const qsizetype last = playlist.blocks.at(b - 1).end - 1;
        filmBefore[b] = looksLikeFilm(last) ? last : filmBefore[b - 1];
    }
    for (qsizetype b = blockCount - 2; b >= 0; --b) {
        const qsizetype first = playlist.blocks.at(b + 1).first;
        filmAfter[b] = looksLikeFilm(first) ? first : filmAfter[b + 1];
    }

    double adSeconds = 0;
    qsizetype adSegments = 0;
    for (qsizetype b = 0; b < blockCount; ++b) {
        if (b == main)
            continue;
        const Block &block = playlist.blocks.at(b);
        double cuedSeconds = 0;
        bool allCued = true, sharesHost = false, sharesFolder = false, sharesPattern = false;
        QList<qint64> lengths;
        for (qsizetype k = block.first; k < block.end; ++k) {
            const Segment &segment = segments.at(k);
            if (segment.cued)
                cuedSeconds += segment.duration;
            allCued = allCued && segment.cued;
            const Place &place = places.at(k);
            sharesHost = sharesHost || place.host == filmHost;
            sharesFolder = sharesFolder || (place.host == filmHost && place.folder == filmFolder);
            sharesPattern = sharesPattern || place.pattern == filmPattern;
            lengths.append(millis(segment.duration));
        }
        // A run counts as cued when cues cover more than half of its seconds. A run of zero
        // seconds needs every segment cued.
        const bool cued = block.seconds > 0 ? cuedSeconds * 2 > block.seconds : allCued;
        if (block.seconds > kLongestAd && !cued)
            continue;

        const qint64 length = mostCommon(lengths);
        const bool ownLength = std::abs(length - filmLength) > kSameLengthMs;
        const bool adLength = ownLength && isAdLength(length);
        const qsizetype before = filmBefore.at(b), after = filmAfter.at(b);
        // The film segment before the run is numbered n and the one after n+1, so the film's
        // numbering goes on across the run. This does not count when the run itself starts with a
        // film-like segment numbered n+1.
        const bool cutsNumbering =
            before >= 0 && after >= 0 && places.at(before).number >= 0
            && places.at(after).number == places.at(before).number + 1
            && !(looksLikeFilm(block.first) && places.at(block.first).number == places.at(before).number + 1);

        // Example: a run on the film's host, folder and pattern, with 3000 ms segments against the
        // film's 6000, scores 1 + 1 = 2. In the middle that is an ad; first or last it needs 3.
        int score = 0;
        if (cued)
            score += 3;
        if (!sharesHost)
            score += 2;
        else if (!sharesFolder)
            score += 1;
        if (!filmPattern.isEmpty() && !sharesPattern)
            score += 1;
        if (ownLength)
            score += 1;
        if (adLength)
            score += 1;
        if (cutsNumbering)
            score += 2;
        if (repeated.at(b))
            score += 1;

        const bool atEdge = b == 0 || b == blockCount - 1;
        // At an edge, the run must also be cued, on another host, of an ad length, or repeated.
        // Elsewhere the score alone decides.
        const bool isAd =
            atEdge ? score >= kEdgeScore && (cued || !sharesHost || adLength || repeated.at(b)) : score >= kMiddleScore;
        if (isAd) {
            verdict.adBlocks[b] = true;
            adSeconds += block.seconds;
            adSegments += block.end - block.first;
        }
    }

    // Example: with 600 s in all, 160 s marked exceeds 150 s, so no run is marked and segments and
    // seconds stay 0.
    if (adSeconds > total * kLargestShare) {
        verdict.adBlocks.fill(false);
        verdict.note = u"the runs that look like ads would take more than a quarter of the running time"_s;
        return verdict;
    }
    verdict.segments = adSegments;
    verdict.seconds = adSeconds;
    return verdict;
}

} // namespace hls
