#pragma once

#include <QString>
#include <QStringView>

// The version notice: the notice server's page tells the newest version of
// the program and where to get it.
namespace notice {

// The notice server (scheme and host, no trailing slash) and its two pages.
inline constexpr QStringView kServer = u"http://notice.example";
inline constexpr QStringView kFirstPage = u"/yplay/index.php";
inline constexpr QStringView kNoticePage = u"/yplay/1.html";
// Both pages are read in pieces of this size.
inline constexpr int kChunkSize = 2048;

} // namespace notice

// What a notice page announces.
struct Notice
{
    QString version; // the first "---" piece of the page title
    QString url;     // the second piece: the update address
    QString text;    // the text between "<a>" and "</a>", every "<p>" removed

    friend bool operator==(const Notice &, const Notice &) = default;
};

// Cuts the notice out of a page. The title "<title>version---address---..."
// gives the version and the address exactly as written (nothing trimmed);
// pieces after the second are ignored, and a title without "---" has an
// empty address. A page without a version (no title, an empty title, or one
// that begins with "---") announces nothing: every field is empty.
// Linear in the size of the page.
Notice parseNotice(QStringView page);
