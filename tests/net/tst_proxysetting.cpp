#include "net/netpolicy.h"
#include "net/proxysetting.h"
#include "socksproxy.h"
#include "testserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using net::ProxySetting;

class TestProxySetting : public QObject
{
    Q_OBJECT

private:
    // GETs `address` through a manager of the program; true when an answer came.
    static bool fetch(const QString &address)
    {
        QNetworkAccessManager *manager = net::makeManager(nullptr);
        QNetworkReply *reply = manager->get(QNetworkRequest(QUrl(address)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        const bool answered = finished.wait(10000) && reply->error() == QNetworkReply::NoError;
        delete reply;
        delete manager;
        return answered;
    }

private Q_SLOTS:
    void cleanup()
    {
        net::applyProxySetting({});
        qputenv("http_proxy", "");
    }

    void readsWhatWasWritten_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<ProxySetting>("expected");
        QTest::newRow("absent") << QString() << ProxySetting{};
        QTest::newRow("none") << u"[proxy]\ntype=none\n"_s << ProxySetting{ProxySetting::Kind::None, {}, 0};
        QTest::newRow("http") << u"[proxy]\ntype=http\nhost=10.1.2.3\nport=8080\n"_s
                              << ProxySetting{ProxySetting::Kind::Http, u"10.1.2.3"_s, 8080};
        QTest::newRow("socks5, upper case") << u"[proxy]\ntype=SOCKS5\nhost=proxy.lan\nport=1080\n"_s
                                            << ProxySetting{ProxySetting::Kind::Socks5, u"proxy.lan"_s, 1080};
        QTest::newRow("http without port") << u"[proxy]\ntype=http\nhost=a\n"_s << ProxySetting{};
        QTest::newRow("port out of range") << u"[proxy]\ntype=http\nhost=a\nport=70000\n"_s << ProxySetting{};
        QTest::newRow("unknown type") << u"[proxy]\ntype=carrier-pigeon\n"_s << ProxySetting{};
    }

    void readsWhatWasWritten()
    {
        QFETCH(QString, ini);
        QFETCH(ProxySetting, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"morlavi.ini"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
        file.close();
        {
            QSettings settings(path, QSettings::IniFormat);
            QCOMPARE(net::readProxySetting(settings), expected);
            net::writeProxySetting(settings, expected);
        }
        QSettings again(path, QSettings::IniFormat);
        QCOMPARE(net::readProxySetting(again), expected);
    }

    // Every kind of proxy sees the program's fixed addresses; "none" goes
    // straight to the server even while http_proxy is set.
    void requestsFollowTheSetting()
    {
        TestServer proxy;  // plays the proxy the environment or the setting names
        TestServer direct; // the server a request reaches without a proxy
        QVERIFY(proxy.listen());
        QVERIFY(direct.listen());
        proxy.setResponse(u"zy0.example"_s, "/p", TestResponse::html("via proxy"));
        direct.setResponse("/d", TestResponse::html("direct"));

        qputenv("http_proxy", proxy.baseUrl().toUtf8());
        net::applyProxySetting({});
        QVERIFY(fetch(u"http://zy0.example/p"_s));
        QCOMPARE(proxy.requests().size(), 1);

        proxy.clearRequests();
        net::applyProxySetting({ProxySetting::Kind::None, {}, 0});
        QVERIFY(!fetch(u"http://zy0.example/p"_s)); // no such host without the proxy
        QCOMPARE(proxy.requests().size(), 0);
        QVERIFY(fetch(direct.baseUrl() + u"/d"_s));
        QCOMPARE(direct.requests().size(), 1);

        qputenv("http_proxy", "");
        net::applyProxySetting({ProxySetting::Kind::Http, u"127.0.0.1"_s, proxy.port()});
        QVERIFY(fetch(u"http://zy0.example/p"_s));
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().constFirst().host, u"zy0.example"_s);

        proxy.clearRequests();
        SocksProxy socks(proxy.port());
        QVERIFY(socks.listen());
        net::applyProxySetting({ProxySetting::Kind::Socks5, u"127.0.0.1"_s, socks.port()});
        QVERIFY(fetch(u"http://zy0.example/p"_s));
        QCOMPARE(socks.connects(), QStringList{u"zy0.example:80"_s});
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().constFirst().host, u"zy0.example"_s);
    }
};

QTEST_GUILESS_MAIN(TestProxySetting)
#include "tst_proxysetting.moc"
