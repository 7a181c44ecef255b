/*
 * Percent-encodes a QString for a form body by building each character's UTF-8 bytes from its
 * UTF-16 units, one unit or one surrogate pair at a time. Nothing is cached between calls.
 */
#include "urlencode.h"

namespace {

// Writes one byte as "%" and two upper-case hex digits: the high nibble and then the low one. For
// example, 0xE8 gives "%E8".
void appendByte(QString &out, unsigned byte)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    out += u'%';
    out += QChar(digits[(byte >> 4) & 0xF]);
    out += QChar(digits[byte & 0xF]);
}

// The characters a form body carries as they are.
bool isUnreserved(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
           || unit == u'*' || unit == u'-' || unit == u'.' || unit == u'_';
}

} // namespace

QString UrlEncodeUtf8(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out;
    // Reserves three output characters per unit. A unit needs at most three bytes, and each byte
    // becomes three characters.
    out.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 128) {
            if (isUnreserved(unit))
                out += QChar(unit);
            else if (unit == u' ')
                out += u'+';
            else
                appendByte(out, unit);
        } else if (unit < 2048) {
            // This is the two-byte UTF-8 form for U+0080 to U+07FF. 192 + unit/64 carries the top
            // five bits, and 128 + unit%64 carries the low six.
            appendByte(out, 192 + unit / 64);
            appendByte(out, 128 + unit % 64);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // The pair is combined into one code point, and the low unit is skipped by the ++i
            // below.
            const char32_t cp = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            ++i;
            // This is the four-byte form. cp/262144 (cp >> 18) is at most 4 for U+10FFFF, so the
            // first byte is at most F4.
            appendByte(out, 240 + cp / 262144);
            appendByte(out, 128 + (cp / 4096) % 64);
            appendByte(out, 128 + (cp / 64) % 64);
            appendByte(out, 128 + cp % 64);
        } else {
            // This is the three-byte form. For example, 西 (U+897F) gives 224+8=E8, 128+37=A5 and
            // 128+63=BF, which is "%E8%A5%BF".
            appendByte(out, 224 + unit / 4096);
            appendByte(out, 128 + (unit / 64) % 64);
            appendByte(out, 128 + unit % 64);
        }
    }
    return out;
}
