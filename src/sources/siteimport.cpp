/*
 * Reads a site-list file the user already has and turns it into new sources. importSites parses
 * the JSON and picks one reader by the shape of the top level. Each reader builds candidate
 * Sources and hands them to one Importer. The Importer trims each candidate and rejects addresses
 * that are not web addresses. It drops addresses already in the existing list or earlier in the
 * file, and counts new sources past the list's room as left out. It then gives each source a
 * unique key, and summary() reports the counts.
 */
#include "siteimport.h"

#include "sourcelist.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

SourceType guessDialect(const QString &api)
{
    return api.contains(u"xml"_s, Qt::CaseInsensitive) ? SourceType::Xml : SourceType::Json;
}

// Gives the trimmed text for a string, the decimal form for a number (5 gives "5"), and empty text
// for anything else, including a missing field.
QString stringField(const QJsonObject &object, const QString &field)
{
    const QJsonValue value = object.value(field);
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return {};
}

// A switch written as true/false, 1/0 or "1"/"0"; `fallback` when absent.
bool switchField(const QJsonObject &object, const QString &field, bool fallback)
{
    const QJsonValue value = object.value(field);
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    // Any string except "0" and "false" (exact case, after trimming) counts as on, so "no" or
    // "FALSE" is on.
    if (value.isString())
        return value.toString().trimmed() != u"0" && value.toString().trimmed().compare(u"false") != 0;
    return fallback;
}

class Importer
{
public:
    // Room is how many new sources still fit beside the existing ones. It is never negative, so an
    // over-full list gives zero and every new address is left out. Existing addresses and keys are
    // seeded so that file entries are checked against them.
    explicit Importer(const QList<Source> &existing) : m_room(qMax(qsizetype(0), kMaxSources - existing.size()))
    {
        for (const Source &source : existing) {
            m_addresses.insert(comparableAddress(source.api));
            m_keys.insert(source.key);
        }
    }

    // Takes a candidate read from the file, or counts why it is left out.
    void offer(Source source)
    {
        source.api = source.api.trimmed();
        source.name = source.name.trimmed();
        // A non-web address counts as unsupported and reserves neither its address nor a key.
        if (!isWebAddress(source.api)) {
            ++m_result.unsupported;
            return;
        }
        const QString address = comparableAddress(source.api);
        if (m_addresses.contains(address)) {
            ++m_result.duplicates;
            return;
        }
        // The address is reserved before the room check. A later entry with the same address
        // therefore counts as a duplicate even when this one was left out.
        m_addresses.insert(address);
        // Keys are taken only by sources that are actually added, so left-out entries never push
        // suffixes onto later keys.
        if (m_result.sources.size() >= m_room) {
            ++m_result.leftOut;
            return;
        }
        source.key = uniqueKey(source.key.trimmed().isEmpty() ? QUrl(source.api).host() : source.key.trimmed());
        if (source.name.isEmpty())
            source.name = source.key;
        m_result.sources.append(std::move(source));
    }

    void skipUnsupported() { ++m_result.unsupported; }
    ImportResult result() const { return m_result; }

private:
    // `wanted`, or the first of "wanted-2", "wanted-3", ... not yet taken.
    // Each wanted key remembers where its search stopped, so that many
    // entries of one key take linear time, not quadratic.
    QString uniqueKey(const QString &wanted)
    {
        if (!m_keys.contains(wanted)) {
            m_keys.insert(wanted);
            return wanted;
        }
        // The reference creates a zero entry on first use, and qMax lifts it to 2. With "a" and
        // "a-2" taken, wanting "a" tries "a-2", then returns "a-3" and leaves next at 4.
        int &next = m_nextSuffix[wanted];
        next = qMax(next, 2);
        QString key;
        do
            key = wanted + u'-' + QString::number(next++);
        while (m_keys.contains(key));
        m_keys.insert(key);
        return key;
    }

    qsizetype m_room;
    QSet<QString> m_addresses;
    QSet<QString> m_keys;
    QHash<QString, int> m_nextSuffix; // by wanted key: the suffix to try next
    ImportResult m_result;
};

void importOwn(Importer &importer, const QJsonArray &entries)
{
    for (const QJsonValue &entry : entries) {
        // Own-form entries go through the list-file validator with an empty label. A rejected
        // entry counts as unsupported instead of failing the whole import.
        Expected<Source> source = sourceFromJson(entry, QString());
        if (!source) {
            importer.skipUnsupported();
            continue;
        }
        importer.offer(std::move(source).value());
    }
}

void importDesktop(Importer &importer, const QJsonArray &entries)
{
    for (const QJsonValue &entry : entries) {
        // A non-object entry reads as an empty object. All its fields are then empty, so offer
        // counts it as unsupported.
        const QJsonObject object = entry.toObject();
        Source source;
        source.key = stringField(object, u"key"_s);
        source.name = stringField(object, u"name"_s);
        source.api = stringField(object, u"api"_s);
        source.type = guessDialect(source.api);
        source.enabled = switchField(object, u"isActive"_s, true);
        importer.offer(std::move(source));
    }
}

void importTvBox(Importer &importer, const QJsonArray &entries)
{
    for (const QJsonValue &entry : entries) {
        const QJsonObject object = entry.toObject();
        const QJsonValue type = object.value(u"type"_s);
        // The type may be a number or a numeric string. A missing type, or a fractional number,
        // gives -1 and is unsupported.
        const int kind = type.isDouble() ? type.toInt(-1) : type.isString() ? type.toString().toInt() : -1;
        if (kind != 0 && kind != 1) {
            importer.skipUnsupported();
            continue;
        }
        Source source;
        source.key = stringField(object, u"key"_s);
        source.name = stringField(object, u"name"_s);
        source.api = stringField(object, u"api"_s);
        source.type = kind == 0 ? SourceType::Xml : SourceType::Json;
        source.enabled = switchField(object, u"searchable"_s, true);
        importer.offer(std::move(source));
    }
}

void importAggregator(Importer &importer, const QJsonObject &sites)
{
    // QJsonObject iterates in key order, so that order decides which of two equal addresses is
    // kept and which keys get suffixes. These sites always import switched on.
    for (auto it = sites.constBegin(); it != sites.constEnd(); ++it) {
        const QJsonObject object = it.value().toObject();
        Source source;
        source.key = it.key();
        source.name = stringField(object, u"name"_s);
        source.api = stringField(object, u"api"_s);
        source.type = guessDialect(source.api);
        importer.offer(std::move(source));
    }
}

} // namespace

QString ImportResult::summary() const
{
    // Starts with the imported count and appends only the counts that are nonzero, so a clean
    // import reads as the count alone.
    QString text = u"导入 %1 个"_s.arg(sources.size());
    if (duplicates > 0)
        text += u"，跳过 %1 个重复"_s.arg(duplicates);
    if (unsupported > 0)
        text += u"，%1 个不支持"_s.arg(unsupported);
    if (leftOut > 0)
        text += u"，%1 个超出上限（最多 %2 个资源站）未导入"_s.arg(leftOut).arg(kMaxSources);
    return text;
}

Expected<ImportResult> importSites(const QByteArray &bytes, const QList<Source> &existing)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Bad JSON fails with the parser's byte offset and reason, and nothing is imported.
    if (error.error != QJsonParseError::NoError)
        return Failure{u"不是有效的 JSON（第 %1 字节：%2）"_s.arg(error.offset).arg(error.errorString())};

    Importer importer(existing);
    // A top-level array can only be the desktop form.
    if (document.isArray()) {
        importDesktop(importer, document.array());
        return importer.result();
    }
    const QJsonObject top = document.object();
    // The forms are tried in this order, so an object holding both "sources" and "sites" is read
    // as the own form only.
    if (top.value(u"sources"_s).isArray())
        importOwn(importer, top.value(u"sources"_s).toArray());
    else if (top.value(u"sites"_s).isArray())
        importTvBox(importer, top.value(u"sites"_s).toArray());
    else if (top.value(u"api_site"_s).isObject())
        importAggregator(importer, top.value(u"api_site"_s).toObject());
    else
        return Failure{u"不认识的资源站列表格式"_s};
    return importer.result();
}

} // namespace sources
