// GetBetween, UrlEncodeUtf8, CleanFileName and the JSON comment stripper on
// any text.
#include "text/getbetween.h"
#include "text/jsoncomments.h"
#include "text/textfile.h"
#include "text/urlencode.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QStringList>

#include "fuzzcheck.h"

namespace {

// The cut as the plain definition gives it: split at every start marker,
// take the piece after the first, and cut that at the first end marker.
QString referenceGetBetween(const QString &text, const QString &start, const QString &end)
{
    if (start.isEmpty() || !text.contains(start))
        return {};
    const QStringList pieces = text.split(start);
    const QString piece = pieces.value(1);
    if (end.isEmpty())
        return piece;
    return piece.split(end).value(0);
}

QString takeText(FuzzedDataProvider &data, size_t maxUnits, bool small)
{
    const std::string bytes = data.ConsumeRandomLengthString(maxUnits * 2);
    QString text;
    if (small) {
        // A tiny alphabet makes markers meet often.
        static constexpr char16_t alphabet[] = u"ab<>";
        for (unsigned char c : bytes)
            text += QChar(alphabet[c % 4]);
    } else {
        text = QString(reinterpret_cast<const QChar *>(bytes.data()), qsizetype(bytes.size() / 2));
    }
    return text;
}

// Undoes a form encoding: "+" is a space, "%XX" (upper-case hex) a byte, any
// other character stands for itself. Empty with `ok` false on anything else.
QByteArray formDecode(const QString &encoded, bool &ok)
{
    static constexpr QStringView hex = u"0123456789ABCDEF";
    QByteArray bytes;
    ok = true;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const QChar c = encoded.at(i);
        if (c == u'+') {
            bytes += ' ';
        } else if (c == u'%') {
            const qsizetype high = i + 2 < encoded.size() ? hex.indexOf(encoded.at(i + 1)) : -1;
            const qsizetype low = high >= 0 ? hex.indexOf(encoded.at(i + 2)) : -1;
            if (low < 0) {
                ok = false;
                return {};
            }
            bytes += char(high * 16 + low);
            i += 2;
        } else if (c.unicode() < 128) {
            bytes += char(c.unicode());
        } else {
            ok = false;
            return {};
        }
    }
    return bytes;
}

// Reads UTF-8 in which single surrogate units may stand in three-byte form
// (as UrlEncodeUtf8 writes lone ones); `ok` false on a broken sequence.
QString utf8WithSurrogates(const QByteArray &bytes, bool &ok)
{
    QString text;
    ok = true;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = [&](qsizetype k) { return uchar(bytes.at(k)); };
        const uchar lead = byte(i);
        const int length = lead < 0x80             ? 1
                           : (lead & 0xE0) == 0xC0 ? 2
                           : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4
                                                   : 0;
        if (length == 0 || i + length > bytes.size()) {
            ok = false;
            return {};
        }
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                ok = false;
                return {};
            }
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        // The shortest form only.
        constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF) {
            ok = false;
            return {};
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const bool small = data.ConsumeBool();
    const QString start = takeText(data, 4, small);
    const QString end = takeText(data, 4, small);
    const QString text = takeText(data, 1 << 16, small);

    const QString cut = GetBetween(text, start, end);
    check(cut == referenceGetBetween(text, start, end));
    check(cut.isEmpty() || text.contains(cut));

    const QString encoded = UrlEncodeUtf8(text);
    // Only what a form body carries as it is, "+" and escapes.
    for (const QChar c : encoded)
        check((c.unicode() < 128 && c.isLetterOrNumber()) || QStringView(u"*-._+%").contains(c));
    // And it decodes back to the very text.
    bool decoded = false;
    const QByteArray formBytes = formDecode(encoded, decoded);
    check(decoded);
    bool read = false;
    check(utf8WithSurrogates(formBytes, read) == text && read);
    if (QString::fromUtf8(text.toUtf8()) == text)
        check(formBytes == text.toUtf8());

    QString name = text;
    const QString cleaned = textfile::CleanFileName(name);
    check(cleaned == name);
    for (const QChar c : cleaned)
        check(!QStringView(u"\\/:*?<>|\"").contains(c));
    QString again = cleaned;
    check(textfile::CleanFileName(again) == cleaned);

    // Comments and loose commas only ever turn into blanks, in place; what
    // is left holds no comment, so a second pass finds at most commas that
    // stood before other loose commas ("[1,,]").
    const QByteArray json(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const QByteArray stripped = textfile::withoutJsonComments(json);
    check(stripped.size() == json.size());
    for (qsizetype k = 0; k < json.size(); ++k)
        check(stripped.at(k) == json.at(k) || stripped.at(k) == ' ');
    if (!json.contains('/') && !json.contains(','))
        check(stripped == json);
    const QByteArray twice = textfile::withoutJsonComments(stripped);
    for (qsizetype k = 0; k < json.size(); ++k)
        check(twice.at(k) == stripped.at(k) || stripped.at(k) == ',');
    return 0;
}
