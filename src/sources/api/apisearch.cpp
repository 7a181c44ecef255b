#include "apisearch.h"

#include "apirequests.h"
#include "apivalues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

SearchAnswer notAnAnswer()
{
    SearchAnswer answer;
    answer.status = AnswerStatus::NotApiAnswer;
    return answer;
}

// The detail link without the id: apiDetailLink of an empty id.
QString detailPrefixOf(const QString &api)
{
    return apiDetailLink(api, QString());
}

// Appends a row for an item, unless it has no detail link (no id).
void appendRow(SearchAnswer &answer, QString &&link, QString &&name, const QString &remark, QString &&category,
               QString &&updateTime)
{
    if (link.isEmpty())
        return;
    ResultRow row;
    row.name = remark.isEmpty() ? std::move(name) : name + u" ["_s + remark + u']';
    row.category = std::move(category);
    row.updateTime = std::move(updateTime);
    row.link = std::move(link);
    answer.rows.append(std::move(row));
}

// The fields a search row is made of, as an item of a JSON answer names them.
enum SearchField { Id, Name, Remark, Category, UpdateTime, FieldCount };
constexpr std::array<QLatin1StringView, FieldCount> kSearchFieldKeys = {"vod_id"_L1, "vod_name"_L1, "vod_remarks"_L1,
                                                                        "type_name"_L1, "vod_time"_L1};

// Reads the search fields of the items of one answer. Reading a key costs a
// string, and the items of one answer mostly share their keys: where an
// item has as many keys as the last one, which held every field, only the
// keys at the fields' places are read and checked. Keys are unique in an
// object, so when all of them match, no other key can be a field.
class SearchFieldReader
{
public:
    explicit SearchFieldReader(const QString &detailPrefix) : m_detailPrefix(detailPrefix) {}

    // The item's texts, by SearchField; the id as its detail link.
    std::array<QString, FieldCount> read(const QJsonObject &item)
    {
        std::array<QString, FieldCount> texts;
        if (item.size() == m_keyCount && readAtKnownPlaces(item, texts))
            return texts;
        texts = {};
        m_places.fill(-1);
        m_keyCount = item.size();
        qsizetype place = 0;
        for (auto field = item.constBegin(), end = item.constEnd(); field != end; ++field, ++place) {
            const int which = fieldOf(field.key());
            if (which < 0)
                continue;
            m_places[which] = place;
            texts[which] = textOf(which, field.value());
        }
        if (std::find(m_places.begin(), m_places.end(), -1) != m_places.end())
            m_keyCount = -1; // a field is missing: another item may hold it anywhere
        return texts;
    }

private:
    static int fieldOf(const QString &key)
    {
        for (int which = 0; which < FieldCount; ++which) {
            const QLatin1StringView wanted = kSearchFieldKeys[which];
            if (key.size() == wanted.size() && key == wanted)
                return which;
        }
        return -1;
    }

    QString textOf(int which, QJsonValueConstRef value) const
    {
        return which == Id ? prefixedTextValue(m_detailPrefix, value) : textValue(value);
    }

    bool readAtKnownPlaces(const QJsonObject &item, std::array<QString, FieldCount> &texts) const
    {
        const auto begin = item.constBegin();
        for (int which = 0; which < FieldCount; ++which) {
            const auto field = begin + m_places[which];
            if (field.key() != kSearchFieldKeys[which])
                return false;
            texts[which] = textOf(which, field.value());
        }
        return true;
    }

    const QString &m_detailPrefix;
    qsizetype m_keyCount = -1; // -1 until an item held every field
    std::array<qsizetype, FieldCount> m_places{};
};

} // namespace

SearchAnswer parseJsonSearch(const QByteArray &body, const QString &api)
{
    const std::optional<QJsonObject> answerObject = jsonAnswerObject(body);
    if (!answerObject)
        return notAnAnswer();
    const QJsonObject &top = *answerObject;

    SearchAnswer answer;
    const QJsonValue pageCount = top.value(u"pagecount"_s);
    if (!pageCount.isUndefined() && !pageCount.isNull())
        answer.pageCount = countValue(pageCount);
    const QJsonArray list = top.value(u"list"_s).toArray();
    const QString detailPrefix = detailPrefixOf(api);
    SearchFieldReader reader(detailPrefix);
    answer.rows.reserve(qMin(list.size(), kMaxAnswerRows));
    for (const QJsonValueConstRef value : list) {
        if (answer.rows.size() >= kMaxAnswerRows) {
            answer.truncated = true;
            break;
        }
        auto texts = reader.read(value.toObject());
        appendRow(answer, std::move(texts[Id]), std::move(texts[Name]), texts[Remark], std::move(texts[Category]),
                  std::move(texts[UpdateTime]));
    }
    return answer;
}

SearchAnswer parseXmlSearch(const QByteArray &body, const QString &api)
{
    const QString detailPrefix = detailPrefixOf(api);
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || xml.name() != u"rss")
        return notAnAnswer();
    SearchAnswer answer;
    while (xml.readNextStartElement()) {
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
                return answer;
            }
            QString id, name, category, updateTime, remark;
            while (xml.readNextStartElement()) {
                const QStringView field = xml.name();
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
            appendRow(answer, id.isEmpty() ? QString() : detailPrefix + id, std::move(name), remark,
                      std::move(category), std::move(updateTime));
        }
    }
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
    case SourceType::Form:
        break;
    }
    SearchAnswer answer;
    answer.status = AnswerStatus::NotApiAnswer;
    return answer;
}

} // namespace sources
