/*
 * Turns a detail answer in either dialect into a title and a detail page, or into a refused answer
 * when the bytes are not such an answer. Both parsers take only the first item, then hand each
 * play group with its name to addPlayGroup, which cuts it into entries, sends it to play source 1
 * or 2 and keeps the cap of kMaxPlayEntries. Group names and groups are paired by position.
 * parseApiDetail picks the parser from a given dialect, or from the body's first byte through
 * dialectOfAnswer.
 */
#include "apidetail.h"

#include "apivalues.h"
#include "htmltext.h"
#include "sources/playentry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

constexpr QStringView kGroupSeparator = u"$$$";

DetailAnswer notAnAnswer()
{
    DetailAnswer answer;
    answer.status = AnswerStatus::NotApiAnswer;
    return answer;
}

// The piece of `text` from `at` to the next `separator` (or the end); `at`
// moves past it. Returns false when nothing is left.
bool nextPiece(QStringView text, QStringView separator, qsizetype &at, QStringView &piece)
{
    // Only a position past the end means the text is used up; a position at the end still gives
    // one empty piece, so "a#" gives "a" then "", and an empty text gives one empty piece, which
    // is why callers skip empty entries and groups.
    if (at > text.size())
        return false;
    qsizetype end = text.indexOf(separator, at);
    if (end < 0)
        end = text.size();
    piece = text.sliced(at, end - at);
    at = end + separator.size();
    return true;
}

bool endsInM3u8(QStringView address)
{
    // The query is cut off before the suffix test: "x/a.m3u8?t=1" counts, "x/a.php?f=a.m3u8" does
    // not.
    const qsizetype query = address.indexOf(u'?');
    if (query >= 0)
        address = address.first(query);
    return address.endsWith(u".m3u8", Qt::CaseInsensitive);
}

} // namespace

void addPlayGroup(DetailPage &page, QStringView name, QStringView group)
{
    QStringList entries;
    QStringView firstAddress;
    bool first = true;
    qsizetype at = 0;
    QStringView entry;
    while (nextPiece(group, u"#", at, entry)) {
        entry = entry.trimmed();
        // A site's own piece: all of the text after the "$" is the address.
        const auto cut = PlayEntry::cutAtDollar(entry);
        // Without a "$" the label is empty and the whole entry is the address.
        const QStringView label = cut ? cut->first.trimmed() : QStringView();
        const QStringView address = cut ? cut->second.trimmed() : entry;
        if (address.isEmpty())
            continue;
        // Only the first entry with an address decides where the group goes, not an earlier empty
        // one.
        if (first) {
            firstAddress = address;
            first = false;
        }
        entries.append((label.isEmpty() ? u"正片"_s : label.toString()) + u'$' + address);
        if (entries.size() >= kMaxPlayEntries) {
            // Whatever is left of the group is not shown.
            while (!page.truncated && nextPiece(group, u"#", at, entry))
                page.truncated = !entry.trimmed().isEmpty();
            break;
        }
    }
    if (entries.isEmpty())
        return;
    // A name with "m3u8" wins even when the first address does not end in it.
    QStringList &target =
        name.contains(u"m3u8", Qt::CaseInsensitive) || endsInM3u8(firstAddress) ? page.source2 : page.source1;
    // Earlier groups may already have filled the source: with 49990 entries there, a group of 20
    // keeps its first 10 and marks the page truncated; with no room left the group is dropped
    // whole.
    const qsizetype room = kMaxPlayEntries - target.size();
    if (entries.size() > room) {
        page.truncated = true;
        if (room <= 0)
            return;
        entries.resize(room);
    }
    target += entries;
}

DetailAnswer parseJsonDetail(const QByteArray &body)
{
    const std::optional<QJsonObject> answerObject = jsonAnswerObject(body);
    // Refused unless the body is a JSON object holding "list" or "code".
    if (!answerObject)
        return notAnAnswer();
    const QJsonObject &top = *answerObject;

    DetailAnswer answer;
    // A missing, non-array or empty "list" gives an empty object here, so every field reads empty
    // and the page has no groups.
    const QJsonObject item = top.value(u"list"_s).toArray().at(0).toObject();
    // Fields that are not strings read as empty.
    const auto text = [&item](const QString &field) {
        const QJsonValue value = item.value(field);
        return value.isString() ? value.toString() : QString();
    };
    answer.title = text(u"vod_name"_s).trimmed();
    answer.page.posterUrl = text(u"vod_pic"_s).trimmed();
    answer.page.synopsis = htmlToPlainText(text(u"vod_content"_s));

    const QString from = text(u"vod_play_from"_s);
    const QString play = text(u"vod_play_url"_s);
    qsizetype fromAt = 0;
    qsizetype playAt = 0;
    QStringView name;
    QStringView group;
    // The play string drives the loop; when "vod_play_from" has fewer groups, e.g. "a$$$b" for
    // three groups, the third gets no name and goes by its first address alone.
    while (nextPiece(play, kGroupSeparator, playAt, group)) {
        if (!nextPiece(from, kGroupSeparator, fromAt, name))
            name = QStringView();
        addPlayGroup(answer.page, name, group);
    }
    return answer;
}

DetailAnswer parseXmlDetail(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    // The root element must be <rss>, otherwise the bytes are refused at once.
    if (!xml.readNextStartElement() || xml.name() != u"rss")
        return notAnAnswer();
    DetailAnswer answer;
    bool found = false;
    // The first <video> of any <list> is the hit; once it is read the outer loops stop, leaving
    // the rest of the document unread.
    while (!found && xml.readNextStartElement()) {
        if (xml.name() != u"list") {
            xml.skipCurrentElement();
            continue;
        }
        while (!found && xml.readNextStartElement()) {
            if (xml.name() != u"video") {
                xml.skipCurrentElement();
                continue;
            }
            found = true;
            while (xml.readNextStartElement()) {
                const QStringView field = xml.name();
                if (field == u"name") {
                    answer.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                } else if (field == u"pic") {
                    answer.page.posterUrl = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                } else if (field == u"des") {
                    answer.page.synopsis = htmlToPlainText(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                } else if (field == u"dl") {
                    while (xml.readNextStartElement()) {
                        if (xml.name() != u"dd") {
                            xml.skipCurrentElement();
                            continue;
                        }
                        // A <dd> without a flag gives an empty name, so only its first address can
                        // send it to play source 2.
                        const QString flag = xml.attributes().value(u"flag"_s).toString();
                        const QString group = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        addPlayGroup(answer.page, flag, group);
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    // Only errors met before reading stopped count, so a fault after the first video does not
    // refuse the answer.
    if (xml.hasError())
        return notAnAnswer();
    return answer;
}

DetailAnswer parseApiDetail(SourceType dialect, const QByteArray &body)
{
    switch (dialect) {
    case SourceType::Json:
        return parseJsonDetail(body);
    case SourceType::Xml:
        return parseXmlDetail(body);
    // A form source has no API answer to parse.
    case SourceType::Form:
        break;
    }
    return notAnAnswer();
}

DetailAnswer parseApiDetail(const QByteArray &body)
{
    // Bodies whose first non-blank byte is neither "{" nor "<" are refused.
    const std::optional<SourceType> dialect = dialectOfAnswer(body);
    return dialect ? parseApiDetail(*dialect, body) : notAnAnswer();
}

} // namespace sources
