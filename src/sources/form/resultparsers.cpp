#include "resultparsers.h"

#include "engines.h"
#include "text/getbetween.h"
#include "text/markerfind.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Markers shared by the parsers.
constexpr QStringView kLinkText = u"target=\"_blank\">";
constexpr QStringView kHighlight = u"<font color=\"red\">";
constexpr QStringView kLink = u"<a href=\"";
constexpr QStringView kQuote = u"\"";
constexpr QStringView kTagOpen = u"<";

// Engine 0.
constexpr QStringView kTableStart = u"<!--影片列表开始-->";
constexpr QStringView kTableEnd = u"<!--影片列表结束-->";
constexpr QStringView kRow = u"<tr";
constexpr QStringView kCell = u"<td";
constexpr QStringView kTagClose = u">";

// Engines 1 to 3.
constexpr QStringView kListStart = u"更新时间</span></li>";
constexpr QStringView kPager = u"<div class=\"pages\"";
constexpr QStringView kItem = u"<li><span";
constexpr QStringView kCategory = u"xing_vb5\">";
constexpr QStringView kTime = u"xing_vb6\">";
constexpr QStringView kTimeFallback = u"xing_vb7\">";
constexpr QStringView kLinkEnd = u"</a>";
constexpr QStringView kNbsp = u"&nbsp;";
constexpr QStringView kColourCodes[] = {u"FF2F0F", u"FF0000", u"FF3F05"};

// Walks the pieces of a text cut at every occurrence of a marker: each piece
// runs from the end of one occurrence to the next one or the end of the text.
// The text before the first occurrence is no piece.
class Pieces
{
public:
    Pieces(QStringView text, QStringView marker) : m_text(text), m_marker(marker), m_next(findMarker(text, marker)) {}

    // The text from the next marker on; empty when there is none.
    QStringView rest() const { return m_next < 0 ? QStringView() : m_text.sliced(m_next); }

    bool next(QStringView &piece)
    {
        if (m_next < 0)
            return false;
        const qsizetype from = m_next + m_marker.size();
        m_next = findMarker(m_text, m_marker, from);
        piece = m_text.sliced(from, (m_next < 0 ? m_text.size() : m_next) - from);
        return true;
    }

private:
    QStringView m_text;
    QStringView m_marker;
    qsizetype m_next;
};

// The last few short texts made from pieces of one page, so that a value
// that repeats from row to row (a category, a date) is shared rather than
// made again. The pieces are views into the page, which outlives the cache.
class RecentTexts
{
public:
    template <typename Make> QString get(QStringView piece, Make make)
    {
        if (piece.size() > kLongest)
            return make(piece);
        for (const Entry &entry : m_entries) {
            if (entry.used && entry.piece.size() == piece.size() && entry.piece == piece)
                return entry.text;
        }
        Entry &entry = m_entries[m_next];
        m_next = (m_next + 1) % kSize;
        entry = {piece, make(piece), true};
        return entry.text;
    }

    QString get(QStringView piece)
    {
        return get(piece, [](QStringView text) -> QString { return text.toString(); });
    }

private:
    static constexpr int kSize = 8;
    static constexpr qsizetype kLongest = 64;
    struct Entry
    {
        QStringView piece;
        QString text;
        bool used = false;
    };
    std::array<Entry, kSize> m_entries;
    int m_next = 0;
};

// Notes whether a parser stopped at the row cap with rows still to come.
void reportCut(bool *truncated, bool cut)
{
    if (truncated)
        *truncated = cut;
}

QString linkOf(const QString &site, QStringView piece)
{
    return site + getBetweenView(piece, kLink, kQuote);
}

// The engine-3 name: the whole link text without "&nbsp;"; a name that holds
// a colour code keeps only the text of its first tag.
QString engine3Name(QStringView item)
{
    QString name = getBetweenView(item, kLinkText, kLinkEnd).toString();
    name.remove(kNbsp.toString());
    for (QStringView code : kColourCodes) {
        if (findMarker(name, code) >= 0)
            name = getBetweenView(name, kTagClose, kTagOpen).toString();
    }
    return name;
}

} // namespace

QList<ResultRow> ParseTablePage(QStringView page, bool *truncated)
{
    QList<ResultRow> rows;
    const QString site = siteAddress(0);
    Pieces tableRows(getBetweenView(page, kTableStart, kTableEnd), kRow);
    RecentTexts categories;
    RecentTexts times;
    QStringView tableRow;
    while (rows.size() < kMaxRowsPerAnswer && tableRows.next(tableRow)) {
        Pieces cells(tableRow, kCell);
        QStringView cell;
        if (!cells.next(cell))
            continue;
        ResultRow row;
        // The plain text before the highlight, then the highlighted part.
        row.name = getBetweenView(cell, kLinkText, kTagOpen) + getBetweenView(cell, kHighlight, kTagOpen);
        row.link = linkOf(site, cell);
        if (cells.next(cell)) {
            row.category = categories.get(getBetweenView(cell, kLinkText, kTagOpen),
                                          [](QStringView text) -> QString { return u'[' + text + u']'; });
            int index = 2;
            while (index < 5 && cells.next(cell))
                ++index;
            // The first character of the fifth cell is skipped unseen.
            if (index == 5 && !cell.isEmpty())
                row.updateTime = times.get(getBetweenView(cell.sliced(1), kTagClose, kTagOpen));
        }
        rows.append(std::move(row));
    }
    // Only a table row with a cell would have given a row.
    reportCut(truncated, rows.size() == kMaxRowsPerAnswer && findMarker(tableRows.rest(), kCell) >= 0);
    return rows;
}

QList<ResultRow> ParseListPage(QStringView page, const QString &siteAddress, NameStep step, bool *truncated)
{
    QList<ResultRow> rows;
    Pieces items(getBetweenView(page, kListStart, kPager), kItem);
    RecentTexts categories;
    RecentTexts times;
    QStringView item;
    while (rows.size() < kMaxRowsPerAnswer && items.next(item)) {
        ResultRow row;
        row.name = step == NameStep::Engine3 ? engine3Name(item) : getBetweenView(item, kLinkText, kTagOpen).toString();
        row.category = categories.get(getBetweenView(item, kCategory, kTagOpen));
        // The first time marker counts only after the item's first character.
        const qsizetype time = findMarker(item, kTime);
        if (time > 0)
            row.updateTime = times.get(getBetweenViewAt(item, time, kTime, kTagOpen));
        else
            row.updateTime = times.get(getBetweenView(item, kTimeFallback, kTagOpen));
        row.link = linkOf(siteAddress, item);
        rows.append(std::move(row));
    }
    reportCut(truncated, !items.rest().isEmpty());
    return rows;
}

QList<ResultRow> parseResultPage(int engine, QStringView page, bool *truncated)
{
    reportCut(truncated, false);
    if (engine < 0 || engine >= kEngineCount)
        return {};
    switch (kEngineTable[engine].page) {
    case ResultPageKind::Table:
        return ParseTablePage(page, truncated);
    case ResultPageKind::List:
        return ParseListPage(page, siteAddress(engine), NameStep::Plain, truncated);
    case ResultPageKind::ListEngine3:
        return ParseListPage(page, siteAddress(engine), NameStep::Engine3, truncated);
    }
    return {};
}
