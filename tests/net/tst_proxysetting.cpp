/*
 * Tests the proxy setting: reading and writing it in an ini file, building it from three text
 * fields with a reason for each rejection, making the program's network managers follow it, and
 * adding loopback hosts to no_proxy. The default ProxySetting stands for the system's proxy, and
 * Kind::None for a direct connection. cleanup() puts back the default setting and drops the test
 * proxy after every test, so no test inherits another's proxy.
 */
#include "net/netpolicy.h"
#include "net/proxysetting.h"
#include "socksproxy.h"
#include "testproxy.h"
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
        // A new manager on each call, deleted at the end, so a request never reuses a connection
        // opened under an earlier setting.
        QNetworkAccessManager *manager = net::makeManager(nullptr);
        QNetworkReply *reply = manager->get(QNetworkRequest(QUrl(address)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // An answer needs NoError within 10 s; a 404 or a failed lookup counts as no answer.
        const bool answered = finished.wait(10000) && reply->error() == QNetworkReply::NoError;
        delete reply;
        delete manager;
        return answered;
    }

private Q_SLOTS:
    void cleanup()
    {
        // The default setting is the system's proxy, as the "system" row of fieldsAreChecked
        // shows.
        net::applyProxySetting({});
        testproxy::none();
    }

    void readsWhatWasWritten_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<ProxySetting>("expected");
        // No [proxy] group at all reads as the default setting.
        QTest::newRow("absent") << QString() << ProxySetting{};
        QTest::newRow("none") << u"[proxy]\ntype=none\n"_s << ProxySetting{ProxySetting::Kind::None, {}, 0};
        QTest::newRow("http") << u"[proxy]\ntype=http\nhost=10.1.2.3\nport=8080\n"_s
                              << ProxySetting{ProxySetting::Kind::Http, u"10.1.2.3"_s, 8080};
        // The type is matched without regard to case.
        QTest::newRow("socks5, upper case") << u"[proxy]\ntype=SOCKS5\nhost=proxy.lan\nport=1080\n"_s
                                            << ProxySetting{ProxySetting::Kind::Socks5, u"proxy.lan"_s, 1080};
        // An empty type counts as absent, giving the system's proxy rather than a direct
        // connection.
        QTest::newRow("empty type") << u"[proxy]\ntype=\nhost=a\nport=1\n"_s << ProxySetting{};
        // A hand-written value that is no setting: a direct connection, not
        // the system's proxy.
        const ProxySetting direct{ProxySetting::Kind::None, {}, 0};
        QTest::newRow("http without port") << u"[proxy]\ntype=http\nhost=a\n"_s << direct;
        QTest::newRow("port out of range") << u"[proxy]\ntype=http\nhost=a\nport=99999\n"_s << direct;
        QTest::newRow("empty host") << u"[proxy]\ntype=socks5\nhost=\nport=1080\n"_s << direct;
        QTest::newRow("unknown type") << u"[proxy]\ntype=carrier-pigeon\n"_s << direct;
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
            // Writing back what was read, then reading again through a new QSettings, must give
            // the same setting. The inner scope ends the first QSettings so its writes reach the
            // file first.
            net::writeProxySetting(settings, expected);
        }
        QSettings again(path, QSettings::IniFormat);
        QCOMPARE(net::readProxySetting(again), expected);
    }

    void fieldsAreChecked_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<ProxySetting>("expected");
        QTest::addColumn<QString>("reason"); // empty when the fields make a setting

        using Kind = ProxySetting::Kind;
        // With type system the host and port are not looked at, even when they are invalid.
        QTest::newRow("system, host and port ignored")
            << u"system"_s << u"x y"_s << u"99999"_s << ProxySetting{} << QString();
        // Spaces around each field are trimmed, as here and in the next row.
        QTest::newRow("none") << u" None "_s << QString() << QString() << ProxySetting{Kind::None, {}, 0} << QString();
        QTest::newRow("http") << u"http"_s << u" proxy.lan "_s << u" 3128 "_s
                              << ProxySetting{Kind::Http, u"proxy.lan"_s, 3128} << QString();
        QTest::newRow("socks5, IPv6 host")
            << u"socks5"_s << u"::1"_s << u"1080"_s << ProxySetting{Kind::Socks5, u"::1"_s, 1080} << QString();
        QTest::newRow("highest port") << u"http"_s << u"a"_s << u"65535"_s << ProxySetting{Kind::Http, u"a"_s, 65535}
                                      << QString();
        QTest::newRow("port 99999") << u"http"_s << u"a"_s << u"99999"_s << ProxySetting{}
                                    << u"代理端口“99999”应为 1 到 65535 之间的整数"_s;
        QTest::newRow("port 0") << u"http"_s << u"a"_s << u"0"_s << ProxySetting{}
                                << u"代理端口“0”应为 1 到 65535 之间的整数"_s;
        QTest::newRow("port with a sign")
            << u"http"_s << u"a"_s << u"+80"_s << ProxySetting{} << u"代理端口“+80”应为 1 到 65535 之间的整数"_s;
        QTest::newRow("port of many digits") << u"http"_s << u"a"_s << u"0000000000080"_s << ProxySetting{}
                                             << u"代理端口“0000000000080”应为 1 到 65535 之间的整数"_s;
        QTest::newRow("no port") << u"socks5"_s << u"a"_s << QString() << ProxySetting{}
                                 << u"没有填写代理端口（1-65535）"_s;
        QTest::newRow("empty host") << u"http"_s << u"  "_s << u"8080"_s << ProxySetting{} << u"没有填写代理服务器"_s;
        QTest::newRow("host with a space") << u"http"_s << u"proxy lan"_s << u"8080"_s << ProxySetting{}
                                           << u"代理服务器“proxy lan”不是有效的主机名或 IP 地址"_s;
        QTest::newRow("unknown type") << u"ftp"_s << u"a"_s << u"21"_s << ProxySetting{}
                                      << u"代理类型“ftp”不认识，只能是 system、none、http 或 socks5"_s;
    }

    void fieldsAreChecked()
    {
        QFETCH(QString, type);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(ProxySetting, expected);
        QFETCH(QString, reason);
        const Expected<ProxySetting> setting = net::proxySettingFrom({type, host, port});
        // Success comes exactly when the row has no reason. On failure the message is compared
        // word for word and the expected column is not used.
        QCOMPARE(bool(setting), reason.isEmpty());
        if (setting)
            QCOMPARE(setting.value(), expected);
        else
            QCOMPARE(setting.error().reason, reason);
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

        // The environment names the proxy and the setting stays at the system default, so the
        // request goes through the proxy.
        testproxy::through(proxy);
        net::applyProxySetting({});
        QVERIFY(fetch(u"http://zy0.example/p"_s));
        QCOMPARE(proxy.requests().size(), 1);

        proxy.clearRequests();
        // Kind::None ignores the environment's proxy.
        net::applyProxySetting({ProxySetting::Kind::None, {}, 0});
        QVERIFY(!fetch(u"http://zy0.example/p"_s)); // no such host without the proxy
        QCOMPARE(proxy.requests().size(), 0);
        QVERIFY(fetch(direct.baseUrl() + u"/d"_s));
        QCOMPARE(direct.requests().size(), 1);

        // With the environment cleared, only the Http setting can send the request to proxy, which
        // still sees the original host.
        testproxy::none();
        net::applyProxySetting({ProxySetting::Kind::Http, u"127.0.0.1"_s, proxy.port()});
        QVERIFY(fetch(u"http://zy0.example/p"_s));
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().constFirst().host, u"zy0.example"_s);

        proxy.clearRequests();
        // SocksProxy relays to proxy's port. Its log must show the host name zy0.example, so the
        // name is handed to the SOCKS proxy unresolved.
        SocksProxy socks(proxy.port());
        QVERIFY(socks.listen());
        net::applyProxySetting({ProxySetting::Kind::Socks5, u"127.0.0.1"_s, socks.port()});
        QVERIFY(fetch(u"http://zy0.example/p"_s));
        QCOMPARE(socks.connects(), QStringList{u"zy0.example:80"_s});
        QCOMPARE(proxy.requests().size(), 1);
        QCOMPARE(proxy.requests().constFirst().host, u"zy0.example"_s);
    }

    void loopbackStaysDirect_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // An empty list gets both loopback names, and a user's list is trimmed and kept first.
        // Names already present are left with their order and spacing, and only a missing one is
        // appended.
        QTest::newRow("empty") << QByteArray() << QByteArray("127.0.0.1,localhost");
        QTest::newRow("hosts of the user's")
            << QByteArray(" lan.example ") << QByteArray("lan.example,127.0.0.1,localhost");
        QTest::newRow("there already") << QByteArray("localhost, 127.0.0.1") << QByteArray("localhost, 127.0.0.1");
        QTest::newRow("half there") << QByteArray("localhost") << QByteArray("localhost,127.0.0.1");
    }

    void loopbackStaysDirect()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // The environment is saved and put back before comparing, so a failed QCOMPARE, which
        // returns at once, leaves no_proxy and NO_PROXY as they were.
        const QByteArray keptLower = qgetenv("no_proxy"), keptUpper = qgetenv("NO_PROXY");
        qputenv("no_proxy", before);
        qputenv("NO_PROXY", before);
        // Both spellings of the variable are set, and both must come out the same.
        net::keepLoopbackDirect();
        const QByteArray lower = qgetenv("no_proxy"), upper = qgetenv("NO_PROXY");
        qputenv("no_proxy", keptLower);
        qputenv("NO_PROXY", keptUpper);
        QCOMPARE(lower, after);
        QCOMPARE(upper, after);
    }
};

QTEST_GUILESS_MAIN(TestProxySetting)
#include "tst_proxysetting.moc"
