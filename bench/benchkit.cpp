#include "benchkit.h"

#include "samplesite.h"
#include "platform/platform.h"
#include "search/engines.h"

#include <QFile>
#include <QMetaObject>
#include <QTcpServer>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace bench {

namespace {

// Builds head + items + tail, padding each item with blanks inside an empty
// element so that the whole page, encoded as UTF-8, comes close to `bytes`.
template <typename ItemOf>
QByteArray paddedPage(const QString &head, const QString &tail, int items, qsizetype bytes, ItemOf itemOf)
{
    const qsizetype fixedBytes = head.toUtf8().size() + tail.toUtf8().size();
    const qsizetype perItem = items > 0 ? (bytes - fixedBytes) / items : 0;
    QString page = head;
    page.reserve(bytes);
    for (int i = 0; i < items; ++i) {
        const qsizetype bare = itemOf(i, QString()).toUtf8().size();
        page += itemOf(i, QString(qMax<qsizetype>(0, perItem - bare), u' '));
    }
    page += tail;
    return page.toUtf8();
}

QString detailPath(int id)
{
    return u"/?m=vod-detail-id-%1.html"_s.arg(id);
}

} // namespace

QByteArray bigSearchPage(int engine, int hits, qsizetype bytes)
{
    if (engine == 0) {
        const QString head = u"<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body>\n"
                             "<!--影片列表开始-->\n<table>\n<tr><th>影片名称</th><th>影片类别</th><th>播放类型</th>"
                             "<th>影片大小</th><th>更新时间</th></tr>\n"_s;
        const QString tail = u"</table>\n<!--影片列表结束-->\n</body></html>\n"_s;
        return paddedPage(head, tail, hits, bytes, [](int i, const QString &pad) -> QString {
            const QString n = QString::number(i + 1);
            return u"<tr class=\"row\"><td class=\"l\">"_s + pad + u"<a href=\""_s + detailPath(i + 1)
                   + u"\" target=\"_blank\">流浪<font color=\"red\">地球</font>第"_s + n
                   + u"部</a></td><td><a href=\"/?m=vod-type-id-5.html\" target=\"_blank\">科幻片</a></td>"
                     "<td>m3u8</td><td>1.2G</td><td class=\"t\">2024-05-"_s
                   + QString::number(10 + i % 20) + u"</td></tr>\n"_s;
        });
    }
    const QString head = u"<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body>\n"
                         "<div class=\"xing_vb\"><ul>\n"
                         "<li><span class=\"tt\"></span><span class=\"xing_vb1\">影片名称</span>"
                         "<span class=\"xing_vb2\">影片类别</span><span class=\"xing_vb3\">更新时间</span></li>\n"_s;
    const QString tail = u"</ul></div>\n<div class=\"pages\">共1页</div>\n</body></html>\n"_s;
    return paddedPage(head, tail, hits, bytes, [engine](int i, const QString &pad) -> QString {
        const QString n = QString::number(i + 1);
        const QString name = engine == 3 ? u"庆余年&nbsp;第二季 第"_s + n + u"集"_s : u"庆余年第二季 第"_s + n + u"集"_s;
        return u"<li><span class=\"tt\">"_s + pad + u"</span><span class=\"xing_vb4\"><a href=\""_s
               + detailPath(engine * 100'000 + i + 1) + u"\" target=\"_blank\">"_s + name
               + u"</a></span><span class=\"xing_vb5\">国产剧</span><span class=\"xing_vb6\">2024-05-"_s
               + QString::number(10 + i % 20) + u"</span></li>\n"_s;
    });
}

QByteArray bigDetailPage(int engine, int entriesPerSource, qsizetype bytes)
{
    QString head1, head2, synopsis;
    if (engine == 2) {
        synopsis = u"<div class=\"intro\"><!--介绍开始-->%1<!--介绍结束--></div>\n"_s;
        head1 = u"<h3>来源：131zy</h3>"_s;
        head2 = u"<h3>来源：131m3u8</h3>"_s;
    } else if (engine == 3) {
        synopsis = u"<!-- 开始 --><div class=\"vodplayinfo\">%1</div><!-- 结束 -->\n"_s;
        head1 = u"<h3>播放类型：kuyun</h3>"_s;
        head2 = u"<h3>播放类型：ckm3u8</h3>"_s;
    } else {
        synopsis = u"<div class=\"vodplayinfo\"><span style=\"font-size:12px\">%1</span></div>\n"_s;
        head1 = u"<h3><span>kuyun</span></h3>"_s;
        head2 = u"<h3><span>ckm3u8</span></h3>"_s;
    }
    const QString site = siteAddress(engine);
    const QString head = u"<html><head><meta charset=\"utf-8\"><title>庆余年</title></head><body>\n"
                         "<div class=\"vodImg\"><img class=\"lazy\" src=\""_s
                         + site + u"/poster/1.gif\" alt=\"庆余年\" /></div>\n"_s
                         + synopsis.arg(u"范闲历经家族、江湖、庙堂的种种考验与锤炼，书写了精彩人生。"_s);
    const QString middle = u"</ul>\n"_s + head2 + u"\n<ul>\n"_s;
    const QString tail = u"</ul>\n</body></html>\n"_s;
    const int items = 2 * entriesPerSource;
    return paddedPage(head + head1 + u"\n<ul>\n"_s, tail, items, bytes - middle.toUtf8().size(),
                      [&](int i, const QString &pad) -> QString {
                          const bool m3u8 = i >= entriesPerSource;
                          const int episode = (m3u8 ? i - entriesPerSource : i) + 1;
                          const QString address =
                              m3u8 ? u"https://m3u8.zy%1.example/20240516/%2/index.m3u8"_s.arg(engine).arg(episode)
                                   : u"https://v.zy%1.example/share/%2"_s.arg(engine).arg(episode);
                          const QString entry = u"第%1集$"_s.arg(episode, 5, 10, QLatin1Char('0')) + address;
                          return (i == entriesPerSource ? middle : QString())
                                 + u"<li><input type=\"checkbox\" name=\"copy_sel\" value=\""_s + address + pad
                                 + u"\" checked=\"\" />"_s + entry + u"</li>\n"_s;
                      });
}

TestServer::Handler bigSiteHandler()
{
    QList<QByteArray> searchPages;
    for (int engine = 0; engine < kEngineCount; ++engine)
        searchPages.append(bigSearchPage(engine, kHitsPerEngine, kSearchPageBytes));
    const QByteArray detail = bigDetailPage(kDetailEngine, kEntriesPerSource, kDetailPageBytes);
    const QString detailHost = siteAddress(kDetailEngine).mid(7);
    return [searchPages, detail, detailHost](const RecordedRequest &request) -> TestResponse {
        for (int engine = 0; engine < kEngineCount; ++engine) {
            if (request.host == siteAddress(engine).mid(7) && request.path == "/index.php?m=vod-search")
                return TestResponse::html(searchPages.at(engine));
        }
        if (request.host == detailHost && request.path.startsWith("/?m=vod-detail-id-"))
            return TestResponse::html(detail);
        // The notice server says nothing, so that no message box comes up.
        if (request.host == u"notice.example"_s)
            return TestResponse::html({}, 404);
        return samplesite::sampleSiteAnswer(request);
    };
}

ServerThread::ServerThread(TestServer::Handler handler)
{
    m_thread.setObjectName(u"bench server"_s);
    m_thread.start();
    auto context = std::make_unique<QObject>();
    context->moveToThread(&m_thread);
    QMetaObject::invokeMethod(context.get(), [this, &handler] {
        m_server = new TestServer;
        m_server->setHandler(std::move(handler));
        if (!m_server->listen())
            qFatal("cannot listen on the loopback interface");
        m_baseUrl = m_server->baseUrl();
    }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(context.release(), &QObject::deleteLater);
}

ServerThread::~ServerThread()
{
    auto context = std::make_unique<QObject>();
    context->moveToThread(&m_thread);
    QMetaObject::invokeMethod(context.get(), [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(context.release(), &QObject::deleteLater);
    m_thread.quit();
    m_thread.wait();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 residentKb()
{
    return platform::residentKb();
}

qint64 threadCpuNs()
{
    return platform::threadCpuNs();
}

QString closedAddress()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        qFatal("cannot listen on the loopback interface");
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1"_s.arg(port);
}

void report(const char *name, const QString &figure, const QString &goal, bool ok)
{
    QTextStream(stdout) << name << ' ' << figure << " goal" << goal << ' ' << (ok ? "ok" : "short") << Qt::endl;
}

QProcessEnvironment childEnvironment(const QString &proxy)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *name : {"http_proxy", "HTTP_PROXY"})
        env.insert(QString::fromLatin1(name), proxy);
    for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace bench
