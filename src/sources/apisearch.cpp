/*
 * Turns the body of an API search answer into result rows for the JSON and XML dialects, with
 * parseApiSearch choosing the parser by dialect. Both parsers take each item's id, name, remark,
 * category and update time, and appendRow builds the row and its detail link from the api address
 * and the id. Both stop at kMaxAnswerRows and set truncated when another item follows; a body that
 * is not an answer of its dialect gives status NotApiAnswer.
 */
#include "apisearch.h"

#include "apirequests.h"
#include "apivalues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

SearchAnswer notAnAnswer()
{
    SearchAnswer answer;
    answer.status = AnswerStatus::NotApiAnswer;
    return answer;
}

// Appends a row for an item, unless it has no id.
void appendRow(SearchAnswer &answer, const QString &api, const QString &id, const QString &name, const QString &remark,
               const QString &category, const QString &updateTime)
{
    if (id.isEmpty())
        return;
    ResultRow row;
    // A name "Foo" with remark "HD" becomes "Foo [HD]".
    row.name = remark.isEmpty() ? name : name + u" ["_s + remark + u']';
    row.category = category;
    row.updateTime = updateTime;
    row.link = apiDetailLink(api, id);
    answer.rows.append(std::move(row));
}

} // namespace

SearchAnswer parseJsonSearch(const QByteArray &body, const QString &api)
{
    const std::optional<QJsonObject> answerObject = jsonAnswerObject(body);
    if (!answerObject)
        return notAnAnswer();
    const QJsonObject &top = *answerObject;

    SearchAnswer answer;
    const QJsonValue pageCount = top.value(u"pagecount"_s);
    // A missing or null "pagecount" keeps the answer's default; any other value goes through
    // countValue, so text that is not a number gives 0.
    if (!pageCount.isUndefined() && !pageCount.isNull())
        answer.pageCount = countValue(pageCount);
    // A missing or non-array "list", as in an answer with only "code", gives no rows; an item that
    // is not an object reads as empty, has no id and is skipped.
    const QJsonArray list = top.value(u"list"_s).toArray();
    for (const QJsonValue &value : list) {
        // The cap counts appended rows, and truncated is set only when one more item is present
        // once the cap is reached.
        if (answer.rows.size() >= kMaxAnswerRows) {
            answer.truncated = true;
            break;
        }
        const QJsonObject item = value.toObject();
        appendRow(answer, api, textValue(item.value(u"vod_id"_s)), textValue(item.value(u"vod_name"_s)),
                  textValue(item.value(u"vod_remarks"_s)), textValue(item.value(u"type_name"_s)),
                  textValue(item.value(u"vod_time"_s)));
    }
    return answer;
}

SearchAnswer parseXmlSearch(const QByteArray &body, const QString &api)
{
    QXmlStreamReader xml(body);
    // An empty or malformed body, or a root other than "rss", is no answer.
    if (!xml.readNextStartElement() || xml.name() != u"rss")
        return notAnAnswer();
    SearchAnswer answer;
    while (xml.readNextStartElement()) {
        // Other children of "rss" are skipped whole; every "list" is read, and a later "pagecount"
        // replaces an earlier one.
        if (xml.name() != u"list") {
            xml.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        if (attributes.hasAttribute(u"pagecount"_s))
            answer.pageCount = countText(attributes.value(u"pagecount"_s));
        while (xml.readNextStartElement()) {
            if (xml.name() != u"video") {
                xml.skipCurrentElement();
                continue;
            }
            if (answer.rows.size() >= kMaxAnswerRows) {
                answer.truncated = true;
                // Returning here leaves the rest unread, so errors further on do not discard these
                // rows.
                return answer;
            }
            QString id, name, category, updateTime, remark;
            while (xml.readNextStartElement()) {
                const QStringView field = xml.name();
                // A repeated field keeps its last text; unknown fields are skipped with their
                // children, and a known field takes the text of nested elements too.
                QString *target = field == u"id"     ? &id
                                  : field == u"name" ? &name
                                  : field == u"type" ? &category
                                  : field == u"last" ? &updateTime
                                  : field == u"note" ? &remark
                                                     : nullptr;
                if (target)
                    *target = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                else
                    xml.skipCurrentElement();
            }
            appendRow(answer, api, id, name, remark, category, updateTime);
        }
    }
    // An error anywhere discards every row read so far.
    if (xml.hasError())
        return notAnAnswer();
    return answer;
}

SearchAnswer parseApiSearch(SourceType dialect, const QByteArray &body, const QString &api)
{
    switch (dialect) {
    case SourceType::Json:
        return parseJsonSearch(body, api);
    case SourceType::Xml:
        return parseXmlSearch(body, api);
    // Form and any value outside the enum fall through to NotApiAnswer.
    case SourceType::Form:
        break;
    }
    SearchAnswer answer;
    answer.status = AnswerStatus::NotApiAnswer;
    return answer;
}

} // namespace sources
