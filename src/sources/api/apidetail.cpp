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
    QStringView firstFlag;
    bool first = true;
    qsizetype at = 0;
    QStringView entry;
    while (nextPiece(group, u"#", at, entry)) {
        entry = entry.trimmed();
        const auto cut = PlayEntry::cutSitePiece(entry);
        const QStringView label = cut ? cut->label.trimmed() : QStringView();
        const QStringView address = cut ? cut->address.trimmed() : entry;
        if (address.isEmpty())
            continue;
        if (first) {
            firstAddress = address;
            first = false;
        }
        if (firstFlag.isEmpty() && cut)
            firstFlag = cut->flag.trimmed();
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
    // A group the answer gives no name is named by its entries' flag.
    if (name.trimmed().isEmpty())
        name = firstFlag;
    QStringList &target =
        name.contains(u"m3u8", Qt::CaseInsensitive) || endsInM3u8(firstAddress) ? page.source2 : page.source1;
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
    if (!answerObject)
        return notAnAnswer();
    const QJsonObject &top = *answerObject;

    DetailAnswer answer;
    const QJsonObject item = top.value(u"list"_s).toArray().at(0).toObject();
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
    while (nextPiece(play, kGroupSeparator, playAt, group)) {
        if (!nextPiece(from, kGroupSeparator, fromAt, name))
            name = QStringView();
        addPlayGroup(answer.page, name, group);
    }
    return answer;
}

DetailAnswer parseXmlDetail(const QByteArray &body)
{
    QXmlStreamReader xml(answerFromFirstByte(body));
    if (!xml.readNextStartElement() || xml.name() != u"rss")
        return notAnAnswer();
    DetailAnswer answer;
    answer.dialect = SourceType::Xml;
    bool found = false;
    while (!found && xml.readNextStartElement()) {
        if (xml.name() != u"list") {
            skipXmlElement(xml);
            continue;
        }
        while (!found && xml.readNextStartElement()) {
            if (xml.name() != u"video") {
                skipXmlElement(xml);
                continue;
            }
            found = true;
            while (xml.readNextStartElement()) {
                const QStringView field = xml.name();
                if (field == u"name") {
                    answer.title = xmlElementText(xml).trimmed();
                } else if (field == u"pic") {
                    answer.page.posterUrl = xmlElementText(xml).trimmed();
                } else if (field == u"des") {
                    answer.page.synopsis = htmlToPlainText(xmlElementText(xml));
                } else if (field == u"dl") {
                    while (xml.readNextStartElement()) {
                        if (xml.name() != u"dd") {
                            skipXmlElement(xml);
                            continue;
                        }
                        const QString flag = xml.attributes().value(u"flag"_s).toString();
                        const QString group = xmlElementText(xml);
                        addPlayGroup(answer.page, flag, group);
                    }
                } else {
                    skipXmlElement(xml);
                }
            }
        }
    }
    if (xml.hasError())
        return notAnAnswer();
    return answer;
}

DetailAnswer parseApiDetail(SourceType stored, const QByteArray &body)
{
    if (stored == SourceType::Form)
        return notAnAnswer();
    const SourceType dialect = answerDialect(stored, body);
    DetailAnswer answer = dialect == SourceType::Xml ? parseXmlDetail(body) : parseJsonDetail(body);
    answer.dialect = dialect;
    return answer;
}

DetailAnswer parseApiDetail(const QByteArray &body)
{
    const std::optional<SourceType> dialect = dialectOfAnswer(body);
    return dialect ? parseApiDetail(*dialect, body) : notAnAnswer();
}

} // namespace sources
