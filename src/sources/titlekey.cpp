/*
 * Builds the keys and years by which hits from different sites are matched as one title. titleKey
 * folds the name with NFKC and lower case, and keyOf then walks it once. Brackets change a nesting
 * depth, readMarker with readNumber turns season and part markers into one token each, and other
 * letters and digits form the base. yearOfText and yearInName read a year from 1800 to 2199,
 * sameTitle combines key and year, and TitleGrouper numbers groups with per-key chains kept in
 * parallel lists.
 */
#include "titlekey.h"

using namespace Qt::Literals::StringLiterals;

namespace titles {

namespace {

// Only these brackets are listed because NFKC has already turned full-width parentheses and
// brackets into their ASCII forms. These CJK brackets have no such form.
bool isOpening(QChar c)
{
    switch (c.unicode()) {
    case u'(':
    case u'[':
    case u'{':
    case u'【':
    case u'〔':
    case u'〖':
        return true;
    default:
        return false;
    }
}

bool isClosing(QChar c)
{
    switch (c.unicode()) {
    case u')':
    case u']':
    case u'}':
    case u'】':
    case u'〕':
    case u'〗':
        return true;
    default:
        return false;
    }
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of a Chinese numeral digit, -1 for any other character.
int chineseDigit(QChar c)
{
    switch (c.unicode()) {
    case u'〇':
    case u'零':
        return 0;
    case u'一':
        return 1;
    case u'二':
    case u'两':
        return 2;
    case u'三':
        return 3;
    case u'四':
        return 4;
    case u'五':
        return 5;
    case u'六':
        return 6;
    case u'七':
        return 7;
    case u'八':
        return 8;
    case u'九':
        return 9;
    default:
        return -1;
    }
}

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

// Reads a number at `at`: ASCII digits ("2", "02") or a Chinese numeral up to
// the hundreds ("二", "十二", "二十"). Returns the position after it, or -1
// when none stands there.
qsizetype readNumber(QStringView text, qsizetype at, int &value)
{
    // ASCII digits are all consumed, but only the first six add to value. So "1234567" gives
    // 123456 and the position after the 7, and value cannot overflow an int.
    const qsizetype begin = at;
    if (at < text.size() && isAsciiDigit(text.at(at))) {
        value = 0;
        while (at < text.size() && isAsciiDigit(text.at(at))) {
            if (at - begin < 6)
                value = value * 10 + (text.at(at).unicode() - u'0');
            ++at;
        }
        return at;
    }
    // In a Chinese numeral, a digit sets current. 十 or 百 adds current times the unit to total,
    // counting current as 1 when no digit came before. "二十" gives total 20 and current 0, so value
    // 20; "十二" gives total 10 then current 2, so value 12. At most eight characters are read.
    int total = 0;
    int current = 0;
    for (; at < text.size() && at - begin < 8; ++at) {
        const QChar c = text.at(at);
        const int digit = chineseDigit(c);
        const int unit = c == u'十' ? 10 : c == u'百' ? 100 : 0;
        if (digit >= 0) {
            current = digit;
        } else if (unit > 0) {
            total += (current ? current : 1) * unit;
            current = 0;
        } else {
            break;
        }
    }
    if (at == begin)
        return -1;
    value = total + current;
    return at;
}

bool startsWithWord(QStringView text, qsizetype at, QStringView word)
{
    return text.size() - at >= word.size() && text.sliced(at, word.size()) == word;
}

// A season or part marker at `at` of the folded name: "第N季" (season), "第N部"
// (part), "season N", "sN", "part N". Writes its one spelling ("#s2", "#p1")
// to `token` and returns the position after it, or -1.
qsizetype readMarker(QStringView text, qsizetype at, QString &token)
{
    const QChar c = text.at(at);
    int number = 0;
    // Spaces are allowed on both sides of the number, so "第 2 季", "第2季" and "第二季" all give "#s2".
    // Any other character after the number means no marker.
    if (c == u'第') {
        const qsizetype end = readNumber(text, skipSpaces(text, at + 1), number);
        if (end < 0)
            return -1;
        const qsizetype kindAt = skipSpaces(text, end);
        if (kindAt >= text.size())
            return -1;
        if (text.at(kindAt) == u'季')
            token = u"#s"_s + QString::number(number);
        else if (text.at(kindAt) == u'部')
            token = u"#p"_s + QString::number(number);
        else
            return -1;
        return kindAt + 1;
    }
    // Latin markers begin a word.
    if (!isAsciiLetter(c) || (at > 0 && isAsciiLetter(text.at(at - 1))))
        return -1;
    // A word that starts with "season" or "part" but has no digit after it ("seasons", "party")
    // ends the check with -1, so the "s" rule below is not tried for it.
    for (const auto &[word, kind] : {std::pair{u"season"_s, u"#s"_s}, std::pair{u"part"_s, u"#p"_s}}) {
        if (!startsWithWord(text, at, word))
            continue;
        const qsizetype numberAt = skipSpaces(text, at + word.size());
        if (numberAt >= text.size() || !isAsciiDigit(text.at(numberAt)))
            return -1;
        const qsizetype end = readNumber(text, numberAt, number);
        token = kind + QString::number(number);
        return end;
    }
    // Only lower case is checked, since the name is already folded. "s02e05" reads 2 and stops at
    // the e, which keyOf then keeps in the base along with the 05.
    if (c == u's' && at + 1 < text.size() && isAsciiDigit(text.at(at + 1))) {
        const qsizetype end = readNumber(text, at + 1, number);
        // "s2", "s02e05"; not "s2000abc".
        if (end < text.size() && isAsciiLetter(text.at(end)) && text.at(end) != u'e')
            return -1;
        token = u"#s"_s + QString::number(number);
        return end;
    }
    return -1;
}

// Markers are looked for before the depth check, so they are kept even inside brackets. Other
// letters and digits count only outside brackets when dropBrackets is set, and unmatched closing
// brackets are ignored. Markers follow the base, and '#' never enters the base, so "小妇人【第二季】[HD]"
// gives "小妇人#s2".
QString keyOf(QStringView folded, bool dropBrackets)
{
    QString base;
    QString markers;
    base.reserve(folded.size());
    int depth = 0;
    for (qsizetype at = 0; at < folded.size();) {
        const QChar c = folded.at(at);
        if (isOpening(c)) {
            ++depth;
            ++at;
            continue;
        }
        if (isClosing(c)) {
            if (depth > 0)
                --depth;
            ++at;
            continue;
        }
        QString token;
        const qsizetype end = readMarker(folded, at, token);
        if (end > at) {
            markers += token;
            at = end;
            continue;
        }
        if ((depth == 0 || !dropBrackets) && c.isLetterOrNumber())
            base += c;
        ++at;
    }
    // A name made only of markers has no base and so no key: "第2季" keys as empty.
    if (base.isEmpty())
        return {};
    return base + markers;
}

} // namespace

QString titleKey(QStringView name)
{
    // NFKC turns full-width letters, digits and brackets into their half-width forms before the
    // letters are lowered.
    const QString folded = name.toString().normalized(QString::NormalizationForm_KC).toLower();
    QString key = keyOf(folded, true);
    // Only a name whose letters and digits all stand inside brackets reaches this point: "【国语】"
    // keys as "国语".
    if (key.isEmpty())
        key = keyOf(folded, false);
    return key;
}

// After trimming, "2019-05-01" gives 2019. "20190" and "201" give 0, as does a year outside 1800
// to 2199.
int yearOfText(QStringView text)
{
    text = text.trimmed();
    if (text.size() < 4 || (text.size() > 4 && isAsciiDigit(text.at(4))))
        return 0;
    int year = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        if (!isAsciiDigit(text.at(i)))
            return 0;
        year = year * 10 + (text.at(i).unicode() - u'0');
    }
    return year >= 1800 && year <= 2199 ? year : 0;
}

int yearInName(QStringView name)
{
    // Full-width digits and parentheses count as their ASCII forms.
    const auto plain = [](QChar c) -> char16_t {
        // U+FF01 to U+FF5E are the full-width forms of ASCII 0x21 to 0x7E, offset by 0xFEE0: "（"
        // U+FF08 becomes "(" U+0028.
        const char16_t u = c.unicode();
        return u >= 0xFF01 && u <= 0xFF5E ? char16_t(u - 0xFEE0) : u;
    };
    // The leftmost parenthesised four-digit year in range wins. A non-digit inside stops the inner
    // loop, and that candidate is skipped.
    for (qsizetype at = 0; at + 5 < name.size(); ++at) {
        if (plain(name.at(at)) != u'(' || plain(name.at(at + 5)) != u')')
            continue;
        int year = 0;
        bool digits = true;
        for (qsizetype i = 1; i <= 4 && digits; ++i) {
            const char16_t d = plain(name.at(at + i));
            digits = d >= u'0' && d <= u'9';
            year = year * 10 + (d - u'0');
        }
        if (digits && year >= 1800 && year <= 2199)
            return year;
    }
    return 0;
}

bool sameTitle(QStringView nameA, int yearA, QStringView nameB, int yearB)
{
    const QString key = titleKey(nameA);
    return !key.isEmpty() && key == titleKey(nameB) && (yearA == 0 || yearB == 0 || yearA == yearB);
}

qsizetype TitleGrouper::add(const QString &key, int year)
{
    // Each group is one entry of m_years and m_nextOfKey, and the groups of one key form a chain
    // from m_firstOfKey. The walk joins the first group whose year agrees or is still 0, filling
    // in a 0 year. For one key: year 0 gives group 0, 2019 joins 0 and sets its year, and 2020
    // makes group 1 and links 0 to it. A second 2020 walks past 0 and joins 1.
    const qsizetype group = m_years.size();
    if (!key.isEmpty()) {
        auto first = m_firstOfKey.constFind(key);
        if (first != m_firstOfKey.cend()) {
            qsizetype last = -1;
            for (qsizetype at = *first; at >= 0; at = m_nextOfKey.at(at)) {
                if (year == 0 || m_years.at(at) == 0 || m_years.at(at) == year) {
                    if (m_years.at(at) == 0)
                        m_years[at] = year;
                    return at;
                }
                last = at;
            }
            // The key's first group exists, so last is a real group here and the new group is
            // linked after it. An empty key never enters the hash and always gets a group of its
            // own.
            m_nextOfKey[last] = group;
        } else {
            m_firstOfKey.insert(key, group);
        }
    }
    m_years.append(year);
    m_nextOfKey.append(-1);
    return group;
}

} // namespace titles
