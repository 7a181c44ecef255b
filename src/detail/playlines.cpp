/*
 * Turns a hit's page into selectable play lines and gives each line its probe address and its
 * label, reading entries through PlayEntry.
 */
#include "playlines.h"

#include "sources/playentry.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace lines {

namespace {

bool namesM3u8(const QString &address)
{
    // Only the path is checked, so a query after .m3u8 still counts.
    return QUrl(address).path().endsWith(u".m3u8"_s, Qt::CaseInsensitive);
}

QString addressOf(const QString &entry)
{
    const std::optional<PlayEntry> read = PlayEntry::fromLine(entry);
    // An entry without a label is its address.
    return read ? read->address : entry;
}

} // namespace

QList<PlayLine> linesOfPage(qsizetype hit, const QString &siteName, const DetailPage &page)
{
    QList<PlayLine> found;
    // Play source ① is index 0, ② index 1; a source with no entries yields no line, so a page
    // gives zero, one or two lines.
    const QStringList *sources[] = {&page.source1, &page.source2};
    for (int source = 0; source < 2; ++source) {
        if (sources[source]->isEmpty())
            continue;
        PlayLine line;
        line.hit = hit;
        line.playSource = source;
        line.siteName = siteName;
        line.probeAddress = probeAddressOf(*sources[source]);
        found.append(line);
    }
    return found;
}

QString probeAddressOf(const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString address = addressOf(entry);
        if (namesM3u8(address))
            return address;
    }
    // Without an m3u8 entry the first entry's address is asked anyway; the probe fails it if the
    // answer is no playlist.
    return entries.isEmpty() ? QString() : addressOf(entries.first());
}

QString lineText(const PlayLine &line)
{
    QString text = line.siteName + u" · "_s + (line.playSource == 0 ? u"播放源①"_s : u"播放源②"_s);
    const QString figures = figuresText(line.figures);
    if (!figures.isEmpty())
        text += u" — "_s + figures;
    return text;
}

} // namespace lines
