#pragma once

#include "sources/source.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

// Answers of a made-up collection API for given titles, in both dialects:
// for sample sites of the demo server and for tests. Everything they write
// reads back through the API parsers.
namespace sources {

struct SamplePlayGroup
{
    QString name;        // "kuyun", "ckm3u8"...
    QStringList entries; // "label$address" each
};

struct SampleTitle
{
    QString id;
    QString name;
    QString category;
    QString updateTime;
    QString remark;
    QString poster;
    QString synopsis; // HTML, as sites send it
    QList<SamplePlayGroup> groups;
};

// A search answer: the titles whose name contains `keyword` (all of them for
// an empty one), `pageSize` per page, the page `page` (from 1).
QByteArray sampleSearchAnswer(SourceType dialect, const QList<SampleTitle> &titles, const QString &keyword,
                              int page = 1, int pageSize = 20);
// A detail answer for the titles whose id is among `ids` (comma-separated).
QByteArray sampleDetailAnswer(SourceType dialect, const QList<SampleTitle> &titles, const QString &ids);
// The answer to a request with this query ("wd", "pg", "ac", "ids"): a
// detail answer for ac=videolist or ac=detail with ids, else a search answer.
QByteArray sampleApiAnswer(SourceType dialect, const QList<SampleTitle> &titles, const QUrlQuery &query);

} // namespace sources
