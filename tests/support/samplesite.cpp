/*
 * Serves a made-up set of video resource sites for tests: four engine hosts (zy0 to zy3) and a
 * notice host, all built from one fixed catalogue. sampleSiteAnswer routes a recorded request by
 * host and path to a search page, a detail page, a poster or a 404 page. A search keeps the
 * catalogue titles whose name or alias holds the keyword. Each result links to a detail id that
 * detailText maps back to the same title. Engine 0 lays its pages out as a table with comment
 * markers; engines 1 to 3 share a list layout that differs in small details from engine to engine.
 */
#include "samplesite.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace samplesite {

namespace {

// One catalogue title; `episodes` sets how many play entries each of its sources lists, and 1
// gives a single HD entry.
struct Title
{
    QString name;
    QString alias;     // ASCII spelling, so any keyboard finds it
    QString category;
    QString synopsis;
    int episodes;
};

// Built once, on the first call, and shared by every page.
const QList<Title> &catalogue()
{
    static const QList<Title> titles = {
        Title{u"西游记"_s, u"xiyouji"_s, u"国产剧"_s,
         u"唐僧师徒四人西天取经，一路降妖除魔，历经九九八十一难。"_s, 3},
        Title{u"西游记之大圣归来"_s, u"xiyouji dasheng"_s, u"动画片"_s,
         u"大闹天宫后被压在五行山下的孙悟空，被少年江流儿误打误撞解除了封印。"_s, 1},
        Title{u"红楼梦"_s, u"hongloumeng"_s, u"国产剧"_s,
         u"贾府由盛而衰的故事，宝玉、黛玉与宝钗之间的情缘。"_s, 4},
        Title{u"三国演义"_s, u"sanguo"_s, u"国产剧"_s,
         u"东汉末年，群雄并起，魏蜀吴三分天下。"_s, 2},
        Title{u"流浪地球"_s, u"liulang diqiu"_s, u"科幻片"_s,
         u"太阳即将毁灭，人类带着地球一起逃离太阳系。"_s, 1},
    };
    return titles;
}

QString site(int engine)
{
    return u"http://zy%1.example"_s.arg(engine);
}

// Day and hour both come from the id. For id 3, the day is 1+3 = 4, written "04", and the hour is
// 8+3 = 11. For id 101, the day is 1+17 = 18 and the hour is 8+5 = 13.
QString updateTime(int id)
{
    return u"2026-12-%1 %2:30"_s.arg(1 + id % 28, 2, 10, QLatin1Char('0')).arg(8 + id % 12, 2, 10, QLatin1Char('0'));
}

// Indices in catalogue order. A blank keyword keeps every title. The keyword is trimmed and
// lowercased, so "XiYouJi" finds the alias "xiyouji", while "西游记" finds both index 0 and index 1.
QList<int> matches(const QString &keyword)
{
    QList<int> found;
    const QString key = keyword.trimmed().toLower();
    for (int i = 0; i < catalogue().size(); ++i) {
        const Title &t = catalogue().at(i);
        if (key.isEmpty() || t.name.contains(key) || t.alias.contains(key))
            found.append(i);
    }
    return found;
}

// Engine 0 uses the path form, the others the query form; sampleSiteAnswer accepts both forms for
// any engine.
QString detailPath(int engine, int id)
{
    if (engine == 0)
        return u"/vod/detail/%1.html"_s.arg(id);
    return u"/?m=vod-detail-id-%1.html"_s.arg(id);
}

// Odd engines give gif posters and even engines give png; the id only varies the path.
QString posterAddress(int engine, int id)
{
    return site(engine) + u"/poster/%1.%2"_s.arg(id).arg(engine % 2 ? u"gif"_s : u"png"_s);
}

// With several episodes the label is zero-padded, so episode 3 gives "第03集".
QString entryLabel(int episode, int count)
{
    return count == 1 ? u"HD高清"_s : u"第%1集"_s.arg(episode, 2, 10, QLatin1Char('0'));
}

QString webAddress(int engine, int id, int episode)
{
    return u"https://v.zy%1.example/share/%2-%3"_s.arg(engine).arg(id).arg(episode);
}

QString m3u8Address(int engine, int id, int episode)
{
    return u"https://m3u8.zy%1.example/%2/%3/index.m3u8"_s.arg(engine).arg(id).arg(episode);
}

// Engine 0's search page. The row id is index+1, and the rows sit between the list comments. Each
// name carries a red [HD] mark after it, which a reader of the page has to strip.
QString tablePage(const QString &keyword)
{
    QString rows;
    for (int index : matches(keyword)) {
        const Title &t = catalogue().at(index);
        const int id = index + 1;
        // The site marks the picture quality in red after the name.
        const QString name = t.name.toHtmlEscaped() + u"<font color=\"red\">[HD]</font>"_s;
        rows += u"<tr class=\"row\"><td class=\"name\"><a href=\"%1\" target=\"_blank\">%2</a></td>"
                "<td><a href=\"/list/1.html\" target=\"_blank\">%3</a></td><td>HD</td><td>国语</td>"
                "<td class=\"time\">%4</td></tr>\n"_s
                    .arg(detailPath(0, id), name, t.category, updateTime(id));
    }
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>搜索结果 - 样例资源站零</title></head>"
           "<body><h1>样例资源站零</h1>\n<!--影片列表开始-->\n<table>\n"
           "<tr><th>影片名称</th><th>类别</th><th>清晰度</th><th>语言</th><th>更新时间</th></tr>\n"_s
           + rows + u"</table>\n<!--影片列表结束-->\n</body></html>\n"_s;
}

// Search page for engines 1 to 3. The id carries the engine, so engine 2 at index 1 gives 202.
// Engine 3 pads "之" with &nbsp;, and engine 2 puts the time in an xing_vb7 span where the others
// use xing_vb6.
QString listPage(int engine, const QString &keyword)
{
    QString items;
    for (int index : matches(keyword)) {
        const Title &t = catalogue().at(index);
        const int id = engine * 100 + index + 1;
        QString name = t.name.toHtmlEscaped();
        if (engine == 3)
            name.replace(u"之"_s, u"&nbsp;之&nbsp;"_s);
        items += u"<li><span class=\"xing_vb4\"><a href=\"%1\" target=\"_blank\">%2</a></span>"
                 "<span class=\"xing_vb5\">%3</span><span class=\"xing_vb%4\">%5</span></li>\n"_s
                     .arg(detailPath(engine, id), name, t.category, engine == 2 ? u"7"_s : u"6"_s, updateTime(id));
    }
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>搜索结果 - 样例资源站%1</title></head>"
           "<body><div class=\"xing_vb\"><ul>\n"
           "<li><span class=\"xing_vb1\">影片名称</span><span class=\"xing_vb2\">影片类别</span>"
           "<span class=\"xing_vb3\">更新时间</span></li>\n"_s.arg(engine)
           + items + u"</ul></div>\n<div class=\"pages\">共1页</div>\n</body></html>\n"_s;
}

// Each entry is "label$address", written both as the checkbox value and as its visible text.
QString checkboxEntries(int engine, int id, int count, bool m3u8)
{
    QString out;
    for (int e = 1; e <= count; ++e) {
        const QString entry = entryLabel(e, count) + u'$' + (m3u8 ? m3u8Address(engine, id, e) : webAddress(engine, id, e));
        out += u"<li><input type=\"checkbox\" name=\"copy_sel\" value=\"%1\" checked=\"\" />%1</li>\n"_s.arg(entry);
    }
    return out;
}

// Only id % 100 picks the title, so 202 and 2 both give index 1. An id of 0, or one past the
// catalogue, gives the not-found page.
QString detailText(int engine, int id)
{
    const int index = (id % 100) - 1;
    if (index < 0 || index >= catalogue().size())
        return u"<html><body>没有这个影片</body></html>"_s;
    const Title &t = catalogue().at(index);
    const QString head = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n"_s.arg(t.name);
    // Engine 0 uses comment markers around each block and bare inputs with no list items.
    if (engine == 0) {
        QString yun, m3u8;
        for (int e = 1; e <= t.episodes; ++e) {
            yun += u"<input type=\"checkbox\" name=\"copy_sel\" value=\"%1$%2\" checked=\"\" />\n"_s
                       .arg(entryLabel(e, t.episodes), webAddress(0, id, e));
            m3u8 += u"<input type=\"checkbox\" name=\"copy_sel\" value=\"%1$%2\" checked=\"\" />\n"_s
                        .arg(entryLabel(e, t.episodes), m3u8Address(0, id, e));
        }
        return head + u"<!--图片开始--><img src=\"%1\" alt=\"%2\" /><!--图片结束-->\n"_s.arg(posterAddress(0, id), t.name)
               + u"<!--简介开始-->%1<!--简介结束-->\n"_s.arg(t.synopsis)
               + u"<h3>云播放</h3><!--前yjyun-->\n"_s + yun + u"<!--后yjyun-->\n"_s
               + u"<h3>m3u8</h3><!--前yjm3u8-->\n"_s + m3u8 + u"<!--后yjm3u8-->\n</body></html>\n"_s;
    }
    // Engines 1 to 3 differ only in how the synopsis is wrapped and in the two headings. The web
    // addresses come first, then the m3u8 ones.
    const QString poster = u"<div class=\"vodImg\"><img class=\"lazy\" src=\"%1\" alt=\"%2\" /></div>\n"_s
                               .arg(posterAddress(engine, id), t.name);
    QString synopsis, head1, head2;
    if (engine == 1) {
        synopsis = u"<div class=\"vodplayinfo\"><span style=\"font-size:12px\">%1</span></div>\n"_s.arg(t.synopsis);
        head1 = u"<h3><span>kuyun</span></h3>"_s;
        head2 = u"<h3><span>ckm3u8</span></h3>"_s;
    } else if (engine == 2) {
        synopsis = u"<div class=\"intro\"><!--介绍开始-->%1<!--介绍结束--></div>\n"_s.arg(t.synopsis);
        head1 = u"<h3>来源：131zy</h3>"_s;
        head2 = u"<h3>来源：131m3u8</h3>"_s;
    } else {
        synopsis = u"<!-- 开始 --><div class=\"vodplayinfo\">%1</div><!-- 结束 -->\n"_s.arg(t.synopsis);
        head1 = u"<h3>播放类型：kuyun</h3>"_s;
        head2 = u"<h3>播放类型：ckm3u8</h3>"_s;
    }
    return head + poster + synopsis + head1 + u"\n<ul>\n"_s + checkboxEntries(engine, id, t.episodes, false)
           + u"</ul>\n"_s + head2 + u"\n<ul>\n"_s + checkboxEntries(engine, id, t.episodes, true)
           + u"</ul>\n</body></html>\n"_s;
}

// Empty when the resource cannot be opened.
QByteArray resourceBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString suggestedKeyword()
{
    return u"西游记"_s;
}

QByteArray searchPage(int engine, const QString &keyword)
{
    return (engine == 0 ? tablePage(keyword) : listPage(engine, keyword)).toUtf8();
}

QByteArray detailPage(int engine, int id)
{
    return detailText(engine, id).toUtf8();
}

// The notice host is checked first. Any of its other paths falls through to the engine check,
// which fails and answers 404 "unknown site".
TestResponse sampleSiteAnswer(const RecordedRequest &request)
{
    static const QRegularExpression engineHost(u"^zy([0-3])\\.example$"_s);
    const QString path = QString::fromLatin1(request.path);
    if (request.host == u"notice.example"_s) {
        if (path == u"/yplay/index.php"_s)
            return TestResponse::html("<html><body>notice</body></html>");
        if (path == u"/yplay/1.html"_s)
            return TestResponse::html(u"<html><head><title>1.0.0118---http://notice.example/download/morlavi.zip</title>"
                                      "</head><body><a><p>当前已是最新版本。</p></a></body></html>"_s.toUtf8());
    }
    const QRegularExpressionMatch host = engineHost.match(request.host);
    if (!host.hasMatch())
        return TestResponse::html("<html><body>unknown site</body></html>", 404);
    const int engine = host.captured(1).toInt();

    // The keyword is the part of the form body before the first '&', with a leading "wd=" dropped.
    // It is then percent-decoded and read as UTF-8.
    if (path == u"/index.php?m=vod-search"_s && request.method == "POST") {
        QByteArray wd = request.body;
        if (wd.startsWith("wd="))
            wd = wd.mid(3);
        const qsizetype amp = wd.indexOf('&');
        if (amp >= 0)
            wd.truncate(amp);
        return TestResponse::html(searchPage(engine, QString::fromUtf8(QByteArray::fromPercentEncoding(wd))));
    }
    // Both path forms are accepted whatever the engine, and the digits become the detail id.
    static const QRegularExpression detail(u"^(?:/vod/detail/|/\\?m=vod-detail-id-)(\\d+)\\.html$"_s);
    const QRegularExpressionMatch d = detail.match(path);
    if (d.hasMatch())
        return TestResponse::html(detailPage(engine, d.captured(1).toInt()));
    // The Content-Type follows the extension in the path, and every id gets the same image from
    // the resources.
    static const QRegularExpression poster(u"^/poster/\\d+\\.(png|gif)$"_s);
    const QRegularExpressionMatch p = poster.match(path);
    if (p.hasMatch()) {
        TestResponse r;
        r.headers.append(qMakePair(QByteArray("Content-Type"), "image/" + p.captured(1).toLatin1()));
        r.body = resourceBytes(u":/demo/poster."_s + p.captured(1));
        return r;
    }
    return TestResponse::html("<html><body>404</body></html>", 404);
}

} // namespace samplesite
