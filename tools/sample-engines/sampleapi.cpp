/*
 * Builds the answers of the sample collection API from a list of titles. sampleApiAnswer reads the
 * query and picks a detail or a search answer. Each of these filters the titles and hands the rows
 * to the writer for the dialect. Search answers carry the list fields only and are paginated;
 * detail answers add poster, synopsis and play addresses and are always a single page. Play groups
 * keep their order in both dialects: names and groups joined with $$$ in JSON, one dd element per
 * group in XML.
 */
#include "sampleapi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

// Case-insensitive substring match; an empty keyword matches every title, since every string
// contains the empty string.
QList<SampleTitle> matching(const QList<SampleTitle> &titles, const QString &keyword)
{
    QList<SampleTitle> found;
    for (const SampleTitle &title : titles) {
        if (title.name.contains(keyword, Qt::CaseInsensitive))
            found.append(title);
    }
    return found;
}

// Group names are joined by "$$$" in group order: groups A and B give "A$$$B".
QString playFrom(const SampleTitle &title)
{
    QStringList names;
    for (const SamplePlayGroup &group : title.groups)
        names.append(group.name);
    return names.join(u"$$$"_s);
}

// Uses the same order as playFrom, so the n-th part of vod_play_url belongs to the n-th name of
// vod_play_from. Entries within a group are joined by '#': groups ["1$a","2$b"] and ["1$c"] give
// "1$a#2$b$$$1$c".
QString playUrl(const SampleTitle &title)
{
    QStringList groups;
    for (const SamplePlayGroup &group : title.groups)
        groups.append(group.entries.join(u'#'));
    return groups.join(u"$$$"_s);
}

QByteArray jsonAnswer(const QList<SampleTitle> &rows, int page, int pageCount, int total, bool detail)
{
    QJsonArray list;
    for (const SampleTitle &title : rows) {
        // An id that parses as a positive integer is written as a JSON number; any other id,
        // including "0" or text, is written as a string.
        QJsonObject item{{u"vod_id"_s, title.id.toLongLong() > 0 ? QJsonValue(title.id.toLongLong()) : title.id},
                         {u"vod_name"_s, title.name},
                         {u"type_name"_s, title.category},
                         {u"vod_time"_s, title.updateTime},
                         {u"vod_remarks"_s, title.remark},
                         {u"vod_play_from"_s, playFrom(title)}};
        // Poster, synopsis and play addresses appear only in detail answers.
        if (detail) {
            item.insert(u"vod_pic"_s, title.poster);
            item.insert(u"vod_content"_s, title.synopsis);
            item.insert(u"vod_play_url"_s, playUrl(title));
        }
        list.append(item);
    }
    // limit is always the string "20", whatever page size the search used.
    const QJsonObject answer{
        {u"code"_s, 1},        {u"msg"_s, u"数据列表"_s}, {u"page"_s, page}, {u"pagecount"_s, pageCount},
        {u"limit"_s, u"20"_s}, {u"total"_s, total},       {u"list"_s, list}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QByteArray xmlAnswer(const QList<SampleTitle> &rows, int page, int pageCount, int total, bool detail)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeStartElement(u"rss"_s);
    xml.writeAttribute(u"version"_s, u"5.1"_s);
    xml.writeStartElement(u"list"_s);
    xml.writeAttribute(u"page"_s, QString::number(page));
    xml.writeAttribute(u"pagecount"_s, QString::number(pageCount));
    xml.writeAttribute(u"pagesize"_s, u"20"_s);
    xml.writeAttribute(u"recordcount"_s, QString::number(total));
    for (const SampleTitle &title : rows) {
        xml.writeStartElement(u"video"_s);
        // QXmlStreamWriter escapes text elements; name, note, synopsis and play entries are
        // wrapped in CDATA sections instead.
        xml.writeTextElement(u"last"_s, title.updateTime);
        xml.writeTextElement(u"id"_s, title.id);
        xml.writeStartElement(u"name"_s);
        xml.writeCDATA(title.name);
        xml.writeEndElement();
        xml.writeTextElement(u"type"_s, title.category);
        // In XML, the group names in dt are joined by commas.
        xml.writeTextElement(u"dt"_s, playFrom(title).replace(u"$$$"_s, u","_s));
        xml.writeStartElement(u"note"_s);
        xml.writeCDATA(title.remark);
        xml.writeEndElement();
        if (detail) {
            xml.writeTextElement(u"pic"_s, title.poster);
            xml.writeStartElement(u"des"_s);
            xml.writeCDATA(title.synopsis);
            xml.writeEndElement();
            xml.writeStartElement(u"dl"_s);
            for (const SamplePlayGroup &group : title.groups) {
                xml.writeStartElement(u"dd"_s);
                // Each play group becomes one dd element, with its name in flag and its entries
                // joined by '#'.
                xml.writeAttribute(u"flag"_s, group.name);
                xml.writeCDATA(group.entries.join(u'#'));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray answer(SourceType dialect, const QList<SampleTitle> &rows, int page, int pageCount, int total, bool detail)
{
    // Any dialect other than Xml gets JSON.
    return dialect == SourceType::Xml ? xmlAnswer(rows, page, pageCount, total, detail)
                                      : jsonAnswer(rows, page, pageCount, total, detail);
}

} // namespace

QByteArray sampleSearchAnswer(SourceType dialect, const QList<SampleTitle> &titles, const QString &keyword, int page,
                              int pageSize)
{
    const QList<SampleTitle> found = matching(titles, keyword);
    // A page size below 1 becomes 1, so the division below never divides by zero.
    pageSize = qMax(1, pageSize);
    const int total = int(found.size());
    // Rounds up and gives at least one page: 45 matches at 20 per page give (45 + 19) / 20 = 3
    // pages, and 0 matches give 1.
    const int pageCount = qMax(1, (total + pageSize - 1) / pageSize);
    page = qMax(1, page);
    // Converting to qsizetype before multiplying keeps a large page number from overflowing int;
    // page 3 at size 20 starts at row 40.
    const qsizetype first = qsizetype(page - 1) * pageSize;
    // A page past the last gives no rows, but the answer still reports the requested page number.
    const QList<SampleTitle> rows = first < found.size() ? found.mid(first, pageSize) : QList<SampleTitle>();
    return answer(dialect, rows, page, pageCount, total, false);
}

QByteArray sampleDetailAnswer(SourceType dialect, const QList<SampleTitle> &titles, const QString &ids)
{
    // Empty parts from doubled or trailing commas are dropped. Rows keep the order of titles, not
    // of ids, and a title appears once even if its id is repeated.
    const QStringList wanted = ids.split(u',', Qt::SkipEmptyParts);
    QList<SampleTitle> rows;
    for (const SampleTitle &title : titles) {
        if (wanted.contains(title.id))
            rows.append(title);
    }
    return answer(dialect, rows, 1, 1, int(rows.size()), true);
}

QByteArray sampleApiAnswer(SourceType dialect, const QList<SampleTitle> &titles, const QUrlQuery &query)
{
    const QString action = query.queryItemValue(u"ac"_s);
    // Both an action of videolist or detail and an ids item are needed; ac=detail without ids gets
    // a search answer.
    if ((action == u"videolist" || action == u"detail") && query.hasQueryItem(u"ids"_s))
        return sampleDetailAnswer(dialect, titles, query.queryItemValue(u"ids"_s));
    // wd is fully decoded so percent escapes reach the matcher as characters; a missing or
    // non-numeric pg gives 0, which the search raises to page 1.
    return sampleSearchAnswer(dialect, titles, query.queryItemValue(u"wd"_s, QUrl::FullyDecoded),
                              query.queryItemValue(u"pg"_s).toInt());
}

} // namespace sources
