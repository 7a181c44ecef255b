/*
 * Builds the HTML of sample search and detail pages in the layouts of several engines. Engine 0
 * marks its blocks with HTML comments around a table. Every other engine uses xing_vb lists, and
 * engines 2 and 3 differ from the rest only in a few markers and headings. Each page is a head,
 * repeated items and a tail, which searchPage and detailPage join in that order. paddedPage pads
 * items so a page comes near a chosen size in UTF-8 bytes.
 */
#include "samplepages.h"

using namespace Qt::Literals::StringLiterals;

namespace samplepages {

namespace {

QString documentHead(const QString &title)
{
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>"_s + title + u"</title></head><body>\n"_s;
}

// The synopsis and the headings of the two play blocks of engines 1 to 3.
struct ListDetail
{
    QString synopsis; // %1: the synopsis
    QString heading1;
    QString heading2;
};

// Any engine other than 2 and 3 gets the layout given here for the default case.
ListDetail listDetail(int engine)
{
    switch (engine) {
    case 2:
        return {u"<div class=\"intro\"><!--介绍开始-->%1<!--介绍结束--></div>\n"_s, u"<h3>来源：131zy</h3>"_s,
                u"<h3>来源：131m3u8</h3>"_s};
    case 3:
        return {u"<!-- 开始 --><div class=\"vodplayinfo\">%1</div><!-- 结束 -->\n"_s, u"<h3>播放类型：kuyun</h3>"_s,
                u"<h3>播放类型：ckm3u8</h3>"_s};
    default:
        return {u"<div class=\"vodplayinfo\"><span style=\"font-size:12px\">%1</span></div>\n"_s,
                u"<h3><span>kuyun</span></h3>"_s, u"<h3><span>ckm3u8</span></h3>"_s};
    }
}

} // namespace

QString searchHead(int engine)
{
    if (engine == 0) {
        return documentHead(u"搜索结果 - 样例资源站0"_s)
               + u"<!--影片列表开始-->\n<table>\n<tr><th>影片名称</th><th>影片类别</th><th>播放类型</th>"
                 "<th>语言</th><th>更新时间</th></tr>\n"_s;
    }
    return documentHead(u"搜索结果 - 样例资源站"_s + QString::number(engine))
           + u"<div class=\"xing_vb\"><ul>\n<li><span class=\"tt\"></span><span class=\"xing_vb1\">影片名称</span>"
             "<span class=\"xing_vb2\">影片类别</span><span class=\"xing_vb3\">更新时间</span></li>\n"_s;
}

// The padding goes before the link: inside the first cell for engine 0 and inside the tt span for
// the others.
QString searchItem(int engine, const Hit &hit)
{
    if (engine == 0) {
        return u"<tr class=\"row\"><td class=\"l\">"_s + hit.padding + u"<a href=\""_s + hit.detailPath
               + u"\" target=\"_blank\">"_s + hit.name
               + u"</a></td><td><a href=\"/?m=vod-type-id-1.html\" "
                 "target=\"_blank\">"_s
               + hit.category + u"</a></td><td>m3u8</td><td>国语</td><td class=\"t\">"_s + hit.updateTime
               + u"</td></tr>\n"_s;
    }
    // Engine 2 marks the time with its own class.
    const QString timeClass = engine == 2 ? u"xing_vb7"_s : u"xing_vb6"_s;
    return u"<li><span class=\"tt\">"_s + hit.padding + u"</span><span class=\"xing_vb4\"><a href=\""_s + hit.detailPath
           + u"\" target=\"_blank\">"_s + hit.name + u"</a></span><span class=\"xing_vb5\">"_s + hit.category
           + u"</span><span class=\""_s + timeClass + u"\">"_s + hit.updateTime + u"</span></li>\n"_s;
}

QString searchTail(int engine)
{
    if (engine == 0)
        return u"</table>\n<!--影片列表结束-->\n</body></html>\n"_s;
    return u"</ul></div>\n<div class=\"pages\">共1页</div>\n</body></html>\n"_s;
}

QString searchPage(int engine, const QList<Hit> &hits)
{
    QString page = searchHead(engine);
    for (const Hit &hit : hits)
        page += searchItem(engine, hit);
    return page + searchTail(engine);
}

QString detailHead(int engine, const Detail &detail)
{
    if (engine == 0) {
        return documentHead(detail.title) + u"<!--图片开始--><img src=\""_s + detail.posterUrl + u"\" alt=\""_s
               + detail.title + u"\" /><!--图片结束-->\n<!--简介开始-->"_s + detail.synopsis
               + u"<!--简介结束-->\n<h3>云播放</h3><!--前yjyun-->\n"_s;
    }
    const ListDetail parts = listDetail(engine);
    // The synopsis template has one %1, filled with the detail's synopsis. The head ends with the
    // first heading and an opened list, which detailMiddle closes.
    return documentHead(detail.title) + u"<div class=\"vodImg\"><img class=\"lazy\" src=\""_s + detail.posterUrl
           + u"\" alt=\""_s + detail.title + u"\" /></div>\n"_s + parts.synopsis.arg(detail.synopsis) + parts.heading1
           + u"\n<ul>\n"_s;
}

QString detailEntry(int engine, const QString &entry, const QString &padding)
{
    if (engine == 0) {
        // Engine 0 puts the entry in the value attribute and the padding after the input. The
        // other engines do the reverse, with the padding in value and the entry as the item's
        // text.
        return u"<input type=\"checkbox\" name=\"copy_sel\" value=\""_s + entry + u"\" checked=\"\" />"_s + padding
               + u"\n"_s;
    }
    return u"<li><input type=\"checkbox\" name=\"copy_sel\" value=\""_s + padding + u"\" checked=\"\" />"_s + entry
           + u"</li>\n"_s;
}

QString detailMiddle(int engine)
{
    if (engine == 0)
        return u"<!--后yjyun-->\n<h3>m3u8</h3><!--前yjm3u8-->\n"_s;
    // Closes the first list and opens the second under the second heading.
    return u"</ul>\n"_s + listDetail(engine).heading2 + u"\n<ul>\n"_s;
}

QString detailTail(int engine)
{
    if (engine == 0)
        return u"<!--后yjm3u8-->\n</body></html>\n"_s;
    return u"</ul>\n</body></html>\n"_s;
}

QString detailPage(int engine, const Detail &detail)
{
    QString page = detailHead(engine, detail);
    for (const QString &entry : detail.source1)
        page += detailEntry(engine, entry);
    page += detailMiddle(engine);
    for (const QString &entry : detail.source2)
        page += detailEntry(engine, entry);
    return page + detailTail(engine);
}

QString paddedPage(const QString &head, const QString &tail, int items, qsizetype bytes,
                   const std::function<QString(int item, const QString &padding)> &itemOf)
{
    // Head and tail are counted in UTF-8 bytes, like the target, since each Chinese character
    // takes three bytes there.
    const qsizetype fixedBytes = head.toUtf8().size() + tail.toUtf8().size();
    // The bytes left after head and tail are shared evenly: a target of 1000 with 200 fixed bytes
    // and 4 items gives 200 per item. With no items, nothing is shared.
    const qsizetype perItem = items > 0 ? (bytes - fixedBytes) / items : 0;
    QString page = head;
    page.reserve(bytes);
    for (int i = 0; i < items; ++i) {
        // Each item is built once bare to measure it, then again with spaces making up the
        // difference. An item already over its share gets no padding, so the page can exceed the
        // target; the rounded-down share can also leave it a little short.
        const qsizetype bare = itemOf(i, QString()).toUtf8().size();
        page += itemOf(i, QString(qMax<qsizetype>(0, perItem - bare), u' '));
    }
    return page + tail;
}

} // namespace samplepages
