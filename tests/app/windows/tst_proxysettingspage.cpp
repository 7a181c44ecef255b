/*
 * Checks the proxy settings page against an INI file kept in a fresh temporary folder for each
 * test: which radio button and host and port text the page shows for a file, what apply() writes
 * and hands to net::applyProxySetting, the status text for refused input or values in the file, a
 * folder that cannot be written, and a keyboard-only run. The applied proxy is process-wide state,
 * so init and cleanup both reset it to a default-constructed setting; comparing
 * net::appliedProxySetting() with net::ProxySetting() therefore means that nothing was applied by
 * this test.
 */
#include "app/windows/proxysettingspage.h"
#include "net/proxysetting.h"

#include "filebytes.h"
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Kind = net::ProxySetting::Kind;

// The proxy page: what it shows of the settings file, what it keeps there,
// what it refuses.
class TestProxySettingsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsTheKeptSetting_data();
    void showsTheKeptSetting();
    void keepsAndAppliesTheChoice_data();
    void keepsAndAppliesTheChoice();
    void refusesAProxyWithoutServer_data();
    void refusesAProxyWithoutServer();
    void badWrittenValueIsShownWithItsReason_data();
    void badWrittenValueIsShownWithItsReason();
    void fileThatCannotBeWrittenIsSaid();
    void keyboardOnly();

private:
    // Static because pages are local objects in each test, not members.
    template <typename T = QWidget> static T *control(const QWidget &page, const QString &name)
    {
        return page.findChild<T *>(name);
    }

    // Created in init and deleted in cleanup, so each test function and data row gets an empty
    // folder and m_file starts out missing.
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TestProxySettingsPage::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_file = ProxySettingsPage::settingsFile(m_dir->path());
    // Pins the fixed file name that settingsFile joins to the folder.
    QCOMPARE(m_file, m_dir->filePath(u"morlavi.ini"_s));
    net::applyProxySetting({});
}

void TestProxySettingsPage::cleanup()
{
    net::applyProxySetting({});
    delete m_dir;
    m_dir = nullptr;
}

void TestProxySettingsPage::showsTheKeptSetting_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("serverEnabled");

    // With no file the System kind is checked and the host and port fields are empty and disabled;
    // they are enabled only for the Http and Socks5 kinds.
    QTest::newRow("no file: the system's proxy") << QByteArray() << u"proxySystem"_s << QString() << QString() << false;
    QTest::newRow("none") << QByteArray("[proxy]\ntype=none\n") << u"proxyNone"_s << QString() << QString() << false;
    QTest::newRow("http") << QByteArray("[proxy]\ntype=http\nhost=proxy.lan\nport=3128\n") << u"proxyHttp"_s
                          << u"proxy.lan"_s << u"3128"_s << true;
    QTest::newRow("socks5") << QByteArray("[proxy]\ntype=socks5\nhost=127.0.0.1\nport=1080\n") << u"proxySocks5"_s
                            << u"127.0.0.1"_s << u"1080"_s << true;
}

void TestProxySettingsPage::showsTheKeptSetting()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, checked);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(bool, serverEnabled);

    // An empty row writes nothing, so the file does not exist, which differs from an existing
    // empty file.
    if (!ini.isEmpty())
        QVERIFY(testfiles::writeBytes(m_file, ini));
    // The page is const and only constructed: reading the file must not apply anything.
    const ProxySettingsPage page(m_file);
    QVERIFY(control<QRadioButton>(page, checked)->isChecked());
    QCOMPARE(control<QLineEdit>(page, u"proxyHost"_s)->text(), host);
    QCOMPARE(control<QLineEdit>(page, u"proxyPort"_s)->text(), port);
    QCOMPARE(control<QLineEdit>(page, u"proxyHost"_s)->isEnabled(), serverEnabled);
    QCOMPARE(control<QLineEdit>(page, u"proxyPort"_s)->isEnabled(), serverEnabled);
    // Reading applies nothing.
    QCOMPARE(net::appliedProxySetting(), net::ProxySetting());
}

void TestProxySettingsPage::keepsAndAppliesTheChoice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<net::ProxySetting>("applied");

    // The host is entered with spaces around it and written and applied trimmed. In the file the
    // keys come out as host, port, type whatever the order of entry.
    QTest::newRow("socks5") << u"proxySocks5"_s << u" 127.0.0.1 "_s << u"1080"_s
                            << QStringList{u"[proxy]"_s, u"host=127.0.0.1"_s, u"port=1080"_s, u"type=socks5"_s}
                            << net::ProxySetting{Kind::Socks5, u"127.0.0.1"_s, 1080};
    // 65535 is the largest port accepted.
    QTest::newRow("http") << u"proxyHttp"_s << u"proxy.lan"_s << u"65535"_s
                          << QStringList{u"[proxy]"_s, u"host=proxy.lan"_s, u"port=65535"_s, u"type=http"_s}
                          << net::ProxySetting{Kind::Http, u"proxy.lan"_s, 65535};
    // Host and port typed for a proxy are not kept when none is used.
    QTest::newRow("none") << u"proxyNone"_s << u"proxy.lan"_s << u"3128"_s
                          << QStringList{u"[proxy]"_s, u"host="_s, u"port="_s, u"type=none"_s}
                          << net::ProxySetting{Kind::None, {}, 0};
}

void TestProxySettingsPage::keepsAndAppliesTheChoice()
{
    QFETCH(QString, kind);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QStringList, lines);
    QFETCH(net::ProxySetting, applied);

    ProxySettingsPage page(m_file);
    control<QRadioButton>(page, kind)->click();
    control<QLineEdit>(page, u"proxyHost"_s)->setText(host);
    control<QLineEdit>(page, u"proxyPort"_s)->setText(port);
    control<QPushButton>(page, u"proxyApply"_s)->click();

    // Splitting on newlines and skipping empty parts makes a trailing newline irrelevant.
    QCOMPARE(QString::fromUtf8(testfiles::readBytes(m_file)).split(u'\n', Qt::SkipEmptyParts), lines);
    QCOMPARE(net::appliedProxySetting(), applied);
    QCOMPARE(control<QLabel>(page, u"proxyStatus"_s)->text(), u"代理设置已保存并生效。"_s);
    // A new page shows what was kept.
    const ProxySettingsPage again(m_file);
    QVERIFY(control<QRadioButton>(again, kind)->isChecked());
}

void TestProxySettingsPage::refusesAProxyWithoutServer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reason");
    // Ports must lie in 1..65535: 0, 65536 and 99999 are refused with the same message pattern,
    // text that is not a number too, and an empty port has a message of its own.
    QTest::newRow("port 0") << u"127.0.0.1"_s << u"0"_s << u"代理端口“0”应为 1 到 65535 之间的整数"_s;
    QTest::newRow("port too large") << u"127.0.0.1"_s << u"65536"_s << u"代理端口“65536”应为 1 到 65535 之间的整数"_s;
    QTest::newRow("port 99999") << u"127.0.0.1"_s << u"99999"_s << u"代理端口“99999”应为 1 到 65535 之间的整数"_s;
    QTest::newRow("port not a number") << u"127.0.0.1"_s << u"socks"_s
                                       << u"代理端口“socks”应为 1 到 65535 之间的整数"_s;
    QTest::newRow("no port") << u"127.0.0.1"_s << QString() << u"没有填写代理端口（1-65535）"_s;
    // A host of only spaces counts as missing, so it is trimmed before the check; a host
    // containing a space is refused as invalid.
    QTest::newRow("no host") << u"  "_s << u"1080"_s << u"没有填写代理服务器"_s;
    QTest::newRow("host with a space") << u"my proxy"_s << u"1080"_s
                                       << u"代理服务器“my proxy”不是有效的主机名或 IP 地址"_s;
}

void TestProxySettingsPage::refusesAProxyWithoutServer()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, reason);

    // A valid kept file; after the refusal its bytes must be unchanged, and the status is the
    // reason followed by a fixed suffix.
    const QByteArray kept = "[proxy]\nhost=\nport=\ntype=none\n";
    QVERIFY(testfiles::writeBytes(m_file, kept));
    ProxySettingsPage page(m_file);
    control<QRadioButton>(page, u"proxySocks5"_s)->click();
    control<QLineEdit>(page, u"proxyHost"_s)->setText(host);
    control<QLineEdit>(page, u"proxyPort"_s)->setText(port);
    // apply() is called directly so that its false return can be checked.
    QVERIFY(!page.apply());

    QCOMPARE(testfiles::readBytes(m_file), kept);
    QCOMPARE(net::appliedProxySetting(), net::ProxySetting());
    QCOMPARE(control<QLabel>(page, u"proxyStatus"_s)->text(), reason + u"。代理设置未改变。"_s);
}

// A value written by hand that is no setting shows as written, with the
// reason, and the page says that the program connects directly.
void TestProxySettingsPage::badWrittenValueIsShownWithItsReason_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reason");
    // Values in the file that are no valid setting are still shown as written: port 99999 stays in
    // the field and the Http kind stays checked.
    QTest::newRow("port 99999") << QByteArray("[proxy]\ntype=http\nhost=proxy.lan\nport=99999\n") << u"proxyHttp"_s
                                << u"proxy.lan"_s << u"99999"_s << u"代理端口“99999”应为 1 到 65535 之间的整数"_s;
    QTest::newRow("empty host") << QByteArray("[proxy]\ntype=socks5\nhost=\nport=1080\n") << u"proxySocks5"_s
                                << QString() << u"1080"_s << u"没有填写代理服务器"_s;
    // An unknown type checks None and leaves both fields empty.
    QTest::newRow("unknown type") << QByteArray("[proxy]\ntype=tor\n") << u"proxyNone"_s << QString() << QString()
                                  << u"代理类型“tor”不认识，只能是 system、none、http 或 socks5"_s;
}

void TestProxySettingsPage::badWrittenValueIsShownWithItsReason()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, checked);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, reason);
    QVERIFY(testfiles::writeBytes(m_file, ini));
    ProxySettingsPage page(m_file);
    QVERIFY(control<QRadioButton>(page, checked)->isChecked());
    QCOMPARE(control<QLineEdit>(page, u"proxyHost"_s)->text(), host);
    QCOMPARE(control<QLineEdit>(page, u"proxyPort"_s)->text(), port);
    // The status is a fixed prefix, the same reason text as on apply, and a suffix about
    // connecting directly.
    QCOMPARE(control<QLabel>(page, u"proxyStatus"_s)->text(),
             u"设置文件中的代理设置无效："_s + reason + u"。现在直接连接，不使用代理。"_s);
    // Applying it as it stands is refused; the file stays.
    if (checked != u"proxyNone"_s) {
        QCOMPARE(page.apply(), false);
        QCOMPARE(control<QLabel>(page, u"proxyStatus"_s)->text(), reason + u"。代理设置未改变。"_s);
        QCOMPARE(testfiles::readBytes(m_file), ini);
    }
}

void TestProxySettingsPage::fileThatCannotBeWrittenIsSaid()
{
    // /proc/self is a folder nobody can make files in, not even root.
    ProxySettingsPage page(ProxySettingsPage::settingsFile(u"/proc/self"_s));
    // Choosing None needs no server, so the only way apply() can fail here is the write.
    control<QRadioButton>(page, u"proxyNone"_s)->click();
    QVERIFY(!page.apply());
    QCOMPARE(net::appliedProxySetting(), net::ProxySetting());
    const QString status = control<QLabel>(page, u"proxyStatus"_s)->text();
    QVERIFY(status.contains(u"无法保存"_s));
    // The status names the full path of the file that could not be saved.
    QVERIFY(status.contains(u"/proc/self/morlavi.ini"_s));
    // Nothing shows as kept.
    const ProxySettingsPage again(ProxySettingsPage::settingsFile(u"/proc/self"_s));
    // After the failed save a page for the same path shows System, as it does when no file exists.
    QVERIFY(control<QRadioButton>(again, u"proxySystem"_s)->isChecked());
}

void TestProxySettingsPage::keyboardOnly()
{
    ProxySettingsPage page(m_file);
    page.show();
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Starts with focus on the System kind so that the arrow keys walk through the kinds.
    control(page, u"proxySystem"_s)->setFocus();
    // Arrows move between the kinds; Tab goes on to the host, the port, the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // Three Down presses from System end with Socks5 checked.
    QVERIFY(control<QRadioButton>(page, u"proxySocks5"_s)->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"proxyHost"_s);
    QTest::keyClicks(QApplication::focusWidget(), u"127.0.0.1"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"proxyPort"_s);
    // The port takes five digits at most; more than 65535 is refused on apply.
    QTest::keyClicks(QApplication::focusWidget(), u"9x99999"_s);
    // Typing 9, x and six more 9s keeps only the digits and at most five of them, so the field
    // holds 99999.
    QCOMPARE(control<QLineEdit>(page, u"proxyPort"_s)->text(), u"99999"_s);
    // Return in the port field with 99999 leaves nothing applied and no file written.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(net::appliedProxySetting(), net::ProxySetting());
    QVERIFY(!QFileInfo::exists(m_file));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), u"proxyApply"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(net::appliedProxySetting(), (net::ProxySetting{Kind::Socks5, u"127.0.0.1"_s, 9999}));
    QVERIFY(QFileInfo::exists(m_file));
}

QTEST_MAIN(TestProxySettingsPage)
#include "tst_proxysettingspage.moc"
