/*
 * Answers requests for a set of made-up sites from one handler: sampleSiteAnswer looks at the host
 * and path and passes the request to the engines' search and detail pages, the API sites'
 * collection answers, their HLS lines, the demo clip or a poster, and answers 404 otherwise. Every
 * engine and API site draws on one small catalogue, so they all list the same titles and differ
 * only in ids, addresses and markup. Detail pages build two play sources per title from its
 * episode count. One global flag, set by setHttpStreams, picks the scheme of stream addresses and
 * is read each time a detail page is built.
 */
#include "samplesite.h"

#include "samplepages.h"

#include "sampleapi.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace samplesite {

namespace {

// One catalogue entry; its position in the catalogue, not a field, gives its id.
struct Title
{
    QString name;
    QString alias; // ASCII spelling, so any keyboard finds it
    QString category;
    QString synopsis;
    // With exactly 1, entryLabel gives a quality label instead of an episode number.
    int episodes;
};

// Built once on first call; reordering the list changes every id and every derived update time.
const QList<Title> &catalogue()
{
    static const QList<Title> titles = {
        Title{u"西游记"_s, u"xiyouji"_s, u"国产剧"_s, u"唐僧师徒四人西天取经，一路降妖除魔，历经九九八十一难。"_s, 3},
        Title{u"西游记之大圣归来"_s, u"xiyouji dasheng"_s, u"动画片"_s,
              u"大闹天宫后被压在五行山下的孙悟空，被少年江流儿误打误撞解除了封印。"_s, 1},
        Title{u"红楼梦"_s, u"hongloumeng"_s, u"国产剧"_s, u"贾府由盛而衰的故事，宝玉、黛玉与宝钗之间的情缘。"_s, 4},
        Title{u"三国演义"_s, u"sanguo"_s, u"国产剧"_s, u"东汉末年，群雄并起，魏蜀吴三分天下。"_s, 2},
        Title{u"流浪地球"_s, u"liulang diqiu"_s, u"科幻片"_s, u"太阳即将毁灭，人类带着地球一起逃离太阳系。"_s, 1},
    };
    return titles;
}

QString site(int engine)
{
    return u"http://zy%1.example"_s.arg(engine);
}

// Derived from the id so a title always shows the same time on the same page: day 1 + id % 28,
// hour 8 + id % 12, both zero-padded, e.g. id 205 gives day 10 at 09:30.
QString updateTime(int id)
{
    return u"2026-12-%1 %2:30"_s.arg(1 + id % 28, 2, 10, QLatin1Char('0')).arg(8 + id % 12, 2, 10, QLatin1Char('0'));
}

// Only the keyword is lowercased, so an ASCII alias is found whatever its case, e.g. "XiYouJi"
// finds indexes 0 and 1; a blank keyword matches every title.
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

// Both shapes are accepted by the detail pattern in sampleSiteAnswer.
QString detailPath(int engine, int id)
{
    if (engine == 0)
        return u"/vod/detail/%1.html"_s.arg(id);
    return u"/?m=vod-detail-id-%1.html"_s.arg(id);
}

// Odd engines get .gif, even ones .png; the poster route serves either.
QString posterAddress(int engine, int id)
{
    return site(engine) + u"/poster/%1.%2"_s.arg(id).arg(engine % 2 ? u"gif"_s : u"png"_s);
}

// Episodes are padded to two digits, e.g. 3 becomes "03".
QString entryLabel(int episode, int count)
{
    return count == 1 ? u"HD高清"_s : u"第%1集"_s.arg(episode, 2, 10, QLatin1Char('0'));
}

QString webAddress(int engine, int id, int episode)
{
    return u"https://v.zy%1.example/share/%2-%3"_s.arg(engine).arg(id).arg(episode);
}

// False by default, so stream addresses use https until setHttpStreams changes it.
bool g_httpStreams = false;

QString streamScheme()
{
    return g_httpStreams ? u"http"_s : u"https"_s;
}

// Host m3u8.zyN.example is routed to clipAnswer; e.g. engine 1, id 101, episode 1 gives
// /101/1/index.m3u8, which clipAnswer swaps for the playlist with the ad.
QString m3u8Address(int engine, int id, int episode)
{
    return u"%1://m3u8.zy%2.example/%3/%4/index.m3u8"_s.arg(streamScheme()).arg(engine).arg(id).arg(episode);
}

// Every episode of the sample streams is the same short clip. The first
// episode of each title has an ad spliced in after its first segment, as
// resource sites do: a second and a half of a red card saying "插播广告",
// at another size and pitch, between discontinuities (withad.m3u8 and ad/
// in resources/demo/clip).
TestResponse clipAnswer(const QString &path)
{
    static const QRegularExpression firstEpisode(u"^/\\d+/1/index\\.m3u8$"_s);
    static const QRegularExpression ad(u"/ad/ad\\d\\.ts$"_s);
    // The query is cut off before matching; the last path segment names the file in the clip
    // resources, and a name not found there gives 404.
    const QString bare = path.section(u'?', 0, 0);
    QString name = bare.section(u'/', -1);
    if (firstEpisode.match(bare).hasMatch())
        name = u"withad.m3u8"_s;
    else if (ad.match(bare).hasMatch())
        name.prepend(u"ad/"_s);
    QFile file(u":/demo/clip/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return TestResponse::html("no such part of the clip", 404);
    TestResponse response;
    response.body = file.readAll();
    response.headers.append(
        {"Content-Type", name.endsWith(u".m3u8"_s) ? QByteArray("application/vnd.apple.mpegurl") : "video/mp2t"});
    return response;
}

// Engine 0 numbers titles from 1, other engines from engine * 100 + 1, e.g. engine 2, index 3
// gives 204.
QString searchText(int engine, const QString &keyword)
{
    QList<samplepages::Hit> hits;
    for (int index : matches(keyword)) {
        const Title &t = catalogue().at(index);
        const int id = engine == 0 ? index + 1 : engine * 100 + index + 1;
        // The name is escaped first so that only the markup added below reaches the page as HTML.
        QString name = t.name.toHtmlEscaped();
        if (engine == 0)
            name += u"<font color=\"red\">[HD]</font>"_s; // the picture quality in red after the name
        else if (engine == 3)
            name.replace(u"之"_s, u"&nbsp;之&nbsp;"_s);
        hits.append({name, t.category, updateTime(id), detailPath(engine, id)});
    }
    return samplepages::searchPage(engine, hits);
}

QString detailText(int engine, int id)
{
    // id % 100 undoes both id schemes, e.g. 204 gives index 3; an unknown id gets a plain page,
    // not a 404.
    const int index = (id % 100) - 1;
    if (index < 0 || index >= catalogue().size())
        return u"<html><body>没有这个影片</body></html>"_s;
    const Title &t = catalogue().at(index);
    // Source 1 holds web share links, source 2 m3u8 addresses on the stream hosts.
    samplepages::Detail detail{t.name, posterAddress(engine, id), t.synopsis, {}, {}};
    for (int e = 1; e <= t.episodes; ++e) {
        detail.source1.append(entryLabel(e, t.episodes) + u'$' + webAddress(engine, id, e));
        detail.source2.append(entryLabel(e, t.episodes) + u'$' + m3u8Address(engine, id, e));
    }
    return samplepages::detailPage(engine, detail);
}

// The titles of a keyword as the sample API sites hold them: the same
// titles, ids from 1, with a remark, a poster and two play groups.
QList<sources::SampleTitle> apiTitles(int site, const QString &keyword)
{
    // Ids are index + 1 whatever the site; updateTime(500 + id) keeps these times apart from the
    // engines', e.g. id 1 gives day 26 at 17:30.
    QList<sources::SampleTitle> titles;
    for (int index : matches(keyword)) {
        const Title &t = catalogue().at(index);
        const int id = index + 1;
        sources::SampleTitle title{QString::number(id),
                                   t.name,
                                   t.category,
                                   updateTime(500 + id),
                                   t.episodes == 1 ? u"HD"_s : u"更新至%1集"_s.arg(t.episodes),
                                   u"http://api%1.example/poster/%2.png"_s.arg(site).arg(id),
                                   u"<p>"_s + t.synopsis.toHtmlEscaped() + u"</p>"_s,
                                   {}};
        // Entries of the player group point at m3u8.apiN.example, which hlsAnswer serves.
        sources::SamplePlayGroup web{u"kuyun"_s, {}};
        sources::SamplePlayGroup player{u"ckm3u8"_s, {}};
        for (int e = 1; e <= t.episodes; ++e) {
            web.entries.append(entryLabel(e, t.episodes)
                               + u"$https://v.api%1.example/share/%2-%3"_s.arg(site).arg(id).arg(e));
            player.entries.append(entryLabel(e, t.episodes)
                                  + u"$http://m3u8.api%1.example/%2/%3/index.m3u8"_s.arg(site).arg(id).arg(e));
        }
        title.groups = {web, player};
        titles.append(title);
    }
    return titles;
}

// The collection API of the sample sites: api0.example speaks JSON (one hit
// a page, so that a search follows pages), api1.example XML.
TestResponse apiAnswer(int site, const QString &path)
{
    // The path carries its query, so a dummy host lets QUrl split path and query.
    const QUrl url(u"http://host"_s + path);
    const QString wanted = site == 0 ? u"/api.php/provide/vod/"_s : u"/api.php/provide/vod/at/xml/"_s;
    if (url.path() != wanted)
        return TestResponse::html("<html><body>404</body></html>", 404);
    const QUrlQuery query(url);
    const sources::SourceType dialect = site == 0 ? sources::SourceType::Json : sources::SourceType::Xml;
    const QString ac = query.queryItemValue(u"ac"_s);
    TestResponse response;
    // Looked up among all titles, via an empty keyword, so any id can be found whatever was
    // searched.
    if ((ac == u"videolist"_s || ac == u"detail"_s) && query.hasQueryItem(u"ids"_s)) {
        response.body = sources::sampleDetailAnswer(dialect, apiTitles(site, {}), query.queryItemValue(u"ids"_s));
    } else {
        const QString keyword = query.queryItemValue(u"wd"_s, QUrl::FullyDecoded);
        // A missing or non-numeric pg gives 0 and is raised to page 1; site 0 pages hold 1 hit,
        // site 1 pages 20.
        const int page = qMax(1, query.queryItemValue(u"pg"_s).toInt());
        response.body = sources::sampleSearchAnswer(dialect, apiTitles(site, keyword), {}, page, site == 0 ? 1 : 20);
    }
    response.headers.append(qMakePair(QByteArray("Content-Type"), site == 0 ? QByteArray("application/json")
                                                                            : QByteArray("text/xml; charset=utf-8")));
    return response;
}

// The play lines of the sample API sites: a master playlist per entry, a
// media playlist per variant and segments of 1 MB that come at a pace of
// their own, so that a line probe has something to tell apart. api0.example
// is the faster line with the larger picture.
TestResponse hlsAnswer(int site, const QString &path)
{
    static const QRegularExpression master(u"^/\\d+/\\d+/index\\.m3u8$"_s);
    static const QRegularExpression media(u"^/\\d+/\\d+/(\\d+)p/index\\.m3u8$"_s);
    static const QRegularExpression segment(u"^/\\d+/\\d+/\\d+p/seg\\d\\.ts$"_s);
    TestResponse response;
    // Applies to every answer below, 404 included, except those made by TestResponse::html; site 0
    // answers sooner.
    response.delayMs = site == 0 ? 90 : 160;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/vnd.apple.mpegurl")));
    if (master.match(path).hasMatch()) {
        // Bandwidth is height * 2500 and width height * 16 / 9 with integer division, e.g. 480
        // gives BANDWIDTH=1200000 and 853x480; the heights are left unsorted.
        const QList<int> heights = site == 0 ? QList<int>{480, 1080, 720} : QList<int>{360, 720};
        response.body = "#EXTM3U\n";
        for (const int height : heights)
            response.body += "#EXT-X-STREAM-INF:BANDWIDTH=" + QByteArray::number(height * 2500)
                             + ",RESOLUTION=" + QByteArray::number(height * 16 / 9) + "x" + QByteArray::number(height)
                             + "\n" + QByteArray::number(height) + "p/index.m3u8\n";
        return response;
    }
    if (media.match(path).hasMatch()) {
        // Every variant lists the same two 6-second segments.
        response.body = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg0.ts\n#EXTINF:6,\nseg1.ts\n#EXT-X-ENDLIST\n";
        return response;
    }
    if (segment.match(path).hasMatch()) {
        // Assigned, not appended, so the playlist type set above is dropped.
        response.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("video/mp2t"))};
        response.body = QByteArray(1024 * 1024, '\x47');
        response.dripMs = 50;
        // Segments of both sites have the same size and dripMs; only dripBytes differs, 192 KiB
        // against 48 KiB.
        response.dripBytes = site == 0 ? 192 * 1024 : 48 * 1024;
        return response;
    }
    return TestResponse::html("<html><body>404</body></html>", 404);
}

// An unopenable file gives an empty body, so a missing poster resource is still answered with its
// image type.
QByteArray resourceBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Matches the first two catalogue titles by name.
QString suggestedKeyword()
{
    return u"西游记"_s;
}

QByteArray searchPage(int engine, const QString &keyword)
{
    return searchText(engine, keyword).toUtf8();
}

QByteArray detailPage(int engine, int id)
{
    return detailText(engine, id).toUtf8();
}

void setHttpStreams(bool http)
{
    g_httpStreams = http;
}

// Hosts are tried in order: notice, engine streams, API lines, API collection, then engine pages
// and API posters; a notice path not listed falls through to "unknown site".
TestResponse sampleSiteAnswer(const RecordedRequest &request)
{
    static const QRegularExpression engineHost(u"^zy([0-3])\\.example$"_s);
    const QString path = QString::fromLatin1(request.path);
    if (request.host == u"notice.example"_s) {
        if (path == u"/yplay/index.php"_s)
            return TestResponse::html("<html><body>notice</body></html>");
        if (path == u"/yplay/1.html"_s)
            return TestResponse::html(
                u"<html><head><title>1.0.0118---http://notice.example/download/morlavi.zip</title>"
                "</head><body><a><p>当前已是最新版本。</p></a></body></html>"_s.toUtf8());
    }
    // The engines' streams play the demo clip; the API sites' lines are
    // there to be measured by the line probe.
    static const QRegularExpression streamHost(u"^m3u8\\.zy[0-3]\\.example$"_s);
    if (streamHost.match(request.host).hasMatch())
        return clipAnswer(path);
    static const QRegularExpression hlsHost(u"^m3u8\\.api([01])\\.example$"_s);
    const QRegularExpressionMatch hls = hlsHost.match(request.host);
    if (hls.hasMatch())
        return hlsAnswer(hls.captured(1).toInt(), path);
    static const QRegularExpression apiHost(u"^api([01])\\.example$"_s);
    const QRegularExpressionMatch api = apiHost.match(request.host);
    // API posters fall through and are served like engine posters, with engine taken as 0.
    if (api.hasMatch() && !path.startsWith(u"/poster/"_s))
        return apiAnswer(api.captured(1).toInt(), path);
    const QRegularExpressionMatch host = engineHost.match(request.host);
    if (!host.hasMatch() && !api.hasMatch())
        return TestResponse::html("<html><body>unknown site</body></html>", 404);
    const int engine = host.hasMatch() ? host.captured(1).toInt() : 0;

    // The path is compared whole, query included, and only a POST searches.
    if (path == u"/index.php?m=vod-search"_s && request.method == "POST") {
        // Takes wd as the first form field: strip "wd=", cut at the next "&", then decode, e.g.
        // "wd=xi+you&x=1" becomes "xi you".
        QByteArray wd = request.body;
        if (wd.startsWith("wd="))
            wd = wd.mid(3);
        const qsizetype amp = wd.indexOf('&');
        if (amp >= 0)
            wd.truncate(amp);
        // A form body: "+" is a blank, %XX a byte.
        wd.replace('+', ' ');
        return TestResponse::html(searchPage(engine, QString::fromUtf8(QByteArray::fromPercentEncoding(wd))));
    }
    static const QRegularExpression detail(u"^(?:/vod/detail/|/\\?m=vod-detail-id-)(\\d+)\\.html$"_s);
    const QRegularExpressionMatch d = detail.match(path);
    if (d.hasMatch())
        return TestResponse::html(detailPage(engine, d.captured(1).toInt()));
    // The captured extension chooses both the content type and the resource file.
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
