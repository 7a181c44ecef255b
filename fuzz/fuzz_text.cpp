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
