#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

// Reading HLS playlists (the "#EXTM3U" text files that list a stream's
// segments). Pure functions from text to values, linear in the text's size;
// any text is safe to give them.
namespace hls {

enum class PlaylistKind {
    NotPlaylist, // the first line is not "#EXTM3U"
    Master,      // lists variant streams and renditions
    Media,       // lists the segments of one stream
};

// What `text` is. A byte order mark and blank space before "#EXTM3U" are
// forgiven.
PlaylistKind kindOf(QStringView text);
// `text` from its "#EXTM3U" on: without a byte order mark and blank space.
QStringView withoutOpening(QStringView text);

// One attribute of an attribute list (NAME=value,NAME="quoted value").
struct Attribute
{
    QStringView name;
    QStringView value;   // without its quotes
    qsizetype valueFrom; // where the value stands in the list, quotes included
    qsizetype valueSize;
};

// The attributes of `list`, in order. A broken list gives what could be read.
QList<Attribute> readAttributes(QStringView list);
// The value of the attribute `name`, or a null view when there is none.
QStringView attributeValue(QStringView list, QStringView name);

// The tag name of a line ("#EXT-X-KEY" for "#EXT-X-KEY:METHOD=NONE"), or an
// empty view for a line that is not a tag.
QStringView tagName(QStringView line);
// What follows the tag name and its colon.
QStringView tagValue(QStringView line);

// True when `uri` names its scheme ("https://…", "data:…", "skd://…").
bool hasScheme(QStringView uri);
// `uri` as an absolute address: written as is when it has a scheme, else
// resolved against `base` and fully encoded.
QString absoluteUri(QStringView uri, const QUrl &base);

// absoluteUri() for many addresses against one base: what it needs of the
// base is worked out once.
class UriResolver
{
public:
    explicit UriResolver(const QUrl &base);
    QString absolute(QStringView uri) const;

private:
    QUrl m_base;
    QString m_root;   // the base up to its path ("https://host:port"); empty when it joins nothing plainly
    QString m_folder; // the base up to its last '/'
};

// Where a line stands in the text.
struct Line
{
    qsizetype from = 0;
    qsizetype size = 0;
};

// The lines of `text` without their line ends (LF or CR LF).
QList<Line> splitLines(QStringView text);

// Tags that speak for the whole playlist wherever they stand; every other
// line before a segment's address belongs to that segment.
bool isPlaylistTag(QStringView name);

struct Segment
{
    qsizetype firstLine = 0; // the first line after the previous segment's address
    qsizetype uriLine = 0;   // the line of the address
    double duration = 0;     // from #EXTINF; 0 when absent or unreadable
    QString url;             // the absolute address
    bool discontinuity = false;
    bool cued = false;        // inside a break announced by a cue tag
    bool byteRange = false;   // a part of its file, as #EXT-X-BYTERANGE says
    qsizetype block = 0;      // the run of segments between discontinuities it belongs to
    qint64 rangeOffset = -1;  // the byte offset of a #EXT-X-BYTERANGE without one, when known
    qsizetype rangeLine = -1; // the #EXT-X-BYTERANGE line without an offset, if any
};

// A run of segments between two discontinuities.
struct Block
{
    qsizetype first = 0; // index of its first segment
    qsizetype end = 0;   // one past its last segment
    double seconds = 0;
};

struct MediaPlaylist
{
    QString text;
    QList<Line> lines;
    QList<Segment> segments;
    QList<Block> blocks;
    qint64 mediaSequence = 0;
    bool finished = false; // #EXT-X-ENDLIST or a VOD playlist type: the list never changes

    QStringView line(qsizetype index) const
    {
        return QStringView(text).sliced(lines.at(index).from, lines.at(index).size);
    }
    double seconds() const;
};

// Reads a media playlist; `base` is the address it was fetched from.
MediaPlaylist readMediaPlaylist(const QString &text, const QUrl &base);

} // namespace hls
