#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

// Telling whether two hits are the same film or series, whatever site listed
// them: pure functions of the names as listed and the years the sites give.
namespace titles {

// The key names are compared by: full-width forms folded to half-width,
// letters to lower case; spaces, punctuation and bracketed remarks ("[HD]",
// "（国语）") left out. Season and part markers are kept, in one spelling
// whatever way they were written and wherever they stand, brackets included:
// "第2季", "第二季", "S2" and "Season 2" give the same key. A name that is
// nothing but a bracketed remark keys by the remark. Empty for a name
// without a letter or digit.
QString titleKey(QStringView name);

// The year a site gives in a field of its own ("2019", "2019-05-01"): the
// four digits it starts with; 0 when it gives none.
int yearOfText(QStringView text);

// A four-digit year in parentheses in the name ("小妇人(2019)", full-width
// parentheses too); 0 when there is none.
int yearInName(QStringView name);

// Whether two hits show the same title: the same key, not empty, and the
// same year where both give one. A year of 0 is no year.
bool sameTitle(QStringView nameA, int yearA, QStringView nameB, int yearB);

// Puts hits into groups of the same title, in the order they come, in time
// linear in their number. A hit joins the first group of its key whose year
// is its own or not yet known (the first hit with a year gives the group
// its year); a hit without a year joins the first group of its key. A hit
// with an empty key stands alone.
class TitleGrouper
{
public:
    // The group of the hit (groups are numbered from 0 in order of their
    // first hit).
    qsizetype add(const QString &key, int year);
    qsizetype groupCount() const { return m_years.size(); }

private:
    QHash<QString, qsizetype> m_firstOfKey; // key -> its first group
    QList<int> m_years;                     // per group: its year, 0 while unknown
    QList<qsizetype> m_nextOfKey;           // per group: the next group of its key, -1 at the end
};

} // namespace titles
