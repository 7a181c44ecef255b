#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The markup of the engines' pages, in one place: the sample engines, the
// benchmarks and the tests build their engine pages from these pieces, so
// they all agree with each other and with the parsers. Texts are put in as
// given (HTML), never escaped.
namespace samplepages {

// One hit of a search answer.
struct Hit
{
    QString name; // the link text; engine 0 may hold a <font color="red"> highlight
    QString category;
    QString updateTime;
    QString detailPath;   // the link as the page holds it (relative to the site)
    QString padding = {}; // filler inside an empty element at the start of the item
};

// A search answer: engine 0 a table page, engines 1 to 3 list pages.
QString searchHead(int engine);
QString searchItem(int engine, const Hit &hit);
QString searchTail(int engine);
QString searchPage(int engine, const QList<Hit> &hits);

// A hit's own page. Entries are label + "$" + address.
struct Detail
{
    QString title;
    QString posterUrl;
    QString synopsis;
    QStringList source1;
    QStringList source2;
};

// The page up to the first entry of play source 1.
QString detailHead(int engine, const Detail &detail);
// One play entry; `padding` is filler in the entry's check box.
QString detailEntry(int engine, const QString &entry, const QString &padding = {});
// Between the last entry of source 1 and the first of source 2.
QString detailMiddle(int engine);
QString detailTail(int engine);
QString detailPage(int engine, const Detail &detail);

// Big pages for benchmarks: head, then `items` items, then tail, where
// itemOf(i, padding) makes item i with `padding` as its filler. The filler is
// blanks sized so that the whole page, encoded as UTF-8, comes close to
// `bytes`.
QString paddedPage(const QString &head, const QString &tail, int items, qsizetype bytes,
                   const std::function<QString(int item, const QString &padding)> &itemOf);

} // namespace samplepages
