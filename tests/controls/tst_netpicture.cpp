/*
 * Tests for NetPicture, a control that downloads the picture at the address given to setPictureURL
 * and shows it in either its still QLabel "myimg" or its AniGif "mygif", chosen by the downloaded
 * bytes. A local TestServer returns the TestResponse set for each path; init adds four standard
 * pictures and builds a fresh control for each test. The show helper sets an address and waits for
 * exactly one pictureShown, whose bool argument becomes an Outcome. TMPDIR points at a private
 * directory, so tempFiles can count the files the control keeps, and cleanup requires none to
 * remain once the control is destroyed. Further slots check the layout, the caption texts and how
 * they are saved to a property store, and which child widgets turn mouse clicks into the Click
 * signal.
 */
#include "controls/anigif.h"
#include "controls/netpicture.h"
#include "controls/picturefile.h"
#include "controls/propertystore.h"
#include "net/netpolicy.h"
#include "testpictures.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 255, 0);

// A 200 answer with `body`, changed by `adjust`.
TestResponse answer(const QByteArray &body, const std::function<void(TestResponse &)> &adjust = {})
{
    TestResponse response;
    response.body = body;
    // adjust is optional; an empty std::function is skipped, so plain rows need no lambda.
    if (adjust)
        adjust(response);
    return response;
}

// What a download ended with on screen.
enum class Outcome { Still, Gif, NothingArrived };

Outcome viewOf(bool isGif)
{
    // Maps pictureShown's bool argument, true for the GIF view, onto an Outcome.
    return isGif ? Outcome::Gif : Outcome::Still;
}

} // namespace

namespace QTest {
// Lets QCOMPARE print Outcome values by name; QTest frees the returned string with delete[], hence
// qstrdup.
template <> char *toString(const Outcome &outcome)
{
    switch (outcome) {
    case Outcome::Still:
        return qstrdup("still picture");
    case Outcome::Gif:
        return qstrdup("GIF");
    case Outcome::NothingArrived:
        return qstrdup("no single outcome");
    }
    // Reached only for a value outside the three enumerators.
    return qstrdup("?");
}
} // namespace QTest

class TestNetPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithItsElements();
    void layoutFollowsSize_data();
    void layoutFollowsSize();
    void switchesViewsByContent();
    void typeComesFromContent_data();
    void typeComesFromContent();
    void failuresKeepThePicture_data();
    void failuresKeepThePicture();
    void newAddressCancelsRunningDownload();
    void filesGoWithTheControl();
    void withoutViews();
    void defaultPicture();
    void textsRoundTrip_data();
    void textsRoundTrip();
    void settersMarkChanges();
    void textUrlNeverVisible();
    void clicks_data();
    void clicks();
    void gifViewEvents();

private:
    // Every download of the test waits two seconds at most.
    const net::ScopedLimits m_shortWaits = net::ScopedLimits::withSilence(2000);
    // The path bytes are taken as Latin-1 and appended to the server's base address.
    QString url(const QByteArray &path) const { return m_server.baseUrl() + QString::fromLatin1(path); }
    int tempFiles() const;
    // Sets the address and waits for its outcome; true when the GIF view shows it.
    Outcome show(NetPicture &control, const QString &address);

    // Receives the control's temporary files through TMPDIR, set in initTestCase.
    QTemporaryDir m_tmp;
    TestServer m_server;
    // Replaced in init and destroyed in cleanup before the files are counted.
    std::unique_ptr<NetPicture> m_control;
};

void TestNetPicture::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // Every temporary file of the control lands here, where the tests count them.
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    // Checks that the redirect has taken effect before any control asks for a temporary path; the
    // canonical form is compared so that a path through a symlink still matches.
    QCOMPARE(QDir::tempPath(), QDir(m_tmp.path()).canonicalPath());
    QVERIFY(m_server.listen());
}

void TestNetPicture::init()
{
    // Responses and the request log start empty in every test, so request counts begin at zero and
    // no row sees another row's paths.
    m_server.clearResponses();
    m_server.clearRequests();
    m_server.setResponse("/red.png", answer(testpictures::png(kRed)));
    m_server.setResponse("/blue.png", answer(testpictures::png(kBlue)));
    m_server.setResponse("/anim.gif", answer(testpictures::gif({kRed, kBlue})));
    m_server.setResponse("/green.gif", answer(testpictures::gif({kGreen, kRed, kBlue})));
    // A fresh control that is shown and exposed, so isVisible and grab reflect real on-screen
    // state.
    m_control = std::make_unique<NetPicture>();
    m_control->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_control.get()));
}

void TestNetPicture::cleanup()
{
    // Destroying the control must remove every file it held, including one belonging to a download
    // still running.
    m_control.reset();
    QCOMPARE(tempFiles(), 0);
}

int TestNetPicture::tempFiles() const
{
    // Matches the control's file-name prefix and includes hidden files.
    return int(QDir(m_tmp.path()).entryList({u"morlavi-picture-*"_s}, QDir::Files | QDir::Hidden).size());
}

// Sets the address and waits for the one outcome of its download.
Outcome TestNetPicture::show(NetPicture &control, const QString &address)
{
    // The spy exists before the address is set, so even a pictureShown emitted during
    // setPictureURL is caught.
    QSignalSpy shown(&control, &NetPicture::pictureShown);
    control.setPictureURL(address);
    // Waits up to 30 s for the first signal; more than one signal by the time wait returns also
    // counts as having no single outcome.
    if (!shown.wait(30000) || shown.size() != 1) {
        qWarning("no single outcome for %s", qPrintable(address));
        return Outcome::NothingArrived;
    }
    return viewOf(shown.at(0).at(0).toBool());
}

static QLabel *stillView(const NetPicture &control)
{
    // Found by object name; this is null when a view maker produced no view, as in withoutViews.
    return control.findChild<QLabel *>(u"myimg"_s);
}

static AniGif *gifView(const NetPicture &control)
{
    return control.findChild<AniGif *>(u"mygif"_s);
}

static QRgb stillColour(const NetPicture &control)
{
    const QImage image = stillView(control)->pixmap().toImage();
    // Gives 0 for an empty pixmap, which no test colour can equal, since qRgb sets alpha to 0xff.
    return image.isNull() ? 0 : image.pixel(0, 0);
}

void TestNetPicture::startsWithItsElements()
{
    NetPicture &control = *m_control;
    QCOMPARE(control.size(), QSize(198, 164));
    QCOMPARE(control.sizeHint(), QSize(198, 164));

    const auto geometry = [&control](const QString &name) {
        auto *child = control.findChild<QWidget *>(name);
        return child ? child->geometry() : QRect();
    };
    // The views take 198x143 and the caption sits at y 147 with height 17, ending at 164, which
    // leaves a 4-pixel gap from 143 to 146.
    QCOMPARE(geometry(u"myimg"_s), QRect(0, 0, 198, 143));
    QCOMPARE(geometry(u"mygif"_s), QRect(0, 0, 198, 143));
    QCOMPARE(geometry(u"Label1"_s), QRect(0, 147, 198, 17));
    // Text1, Image1 and Shape1 lie wholly outside the default 198x164, so they stay out of sight
    // unless the control is enlarged, as in clicks.
    QCOMPARE(geometry(u"Text1"_s), QRect(208, 392, 321, 25));
    QCOMPARE(geometry(u"Image1"_s), QRect(432, 128, 156, 97));
    QCOMPARE(geometry(u"Shape1"_s), QRect(424, 312, 57, 41));

    QVERIFY(stillView(control)->isVisible());
    QVERIFY(stillView(control)->pixmap().isNull());
    QVERIFY(gifView(control)->isHidden());
    QCOMPARE(gifView(control)->Stretch(), AniGif::StretchMode::Fill);
    QCOMPARE(gifView(control)->Synchronized(), false);
    QCOMPARE(gifView(control)->Transparent(), false);
    QCOMPARE(gifView(control)->BackColor(), QColor(255, 255, 255));

    auto *label = control.findChild<QLabel *>(u"Label1"_s);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    QVERIFY(control.Text().isEmpty());
    QVERIFY(control.TextURL().isEmpty());
    // The gap between picture and caption shows the white background.
    QCOMPARE(control.grab().toImage().pixel(100, 145), qRgb(255, 255, 255));
}

void TestNetPicture::layoutFollowsSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("views");
    QTest::addColumn<QRect>("caption");

    // The views get 200 - 17 - 4 = 179 pixels of height, and the caption starts at 200 - 17 = 183.
    QTest::newRow("larger") << QSize(300, 200) << QRect(0, 0, 300, 179) << QRect(0, 183, 300, 17);
    // 21 - 17 - 4 = 0 leaves the views with zero height, while the caption starts at y 4.
    QTest::newRow("no room for the picture") << QSize(120, 21) << QRect(0, 0, 120, 0) << QRect(0, 4, 120, 17);
    // Lower than caption and gap: the views keep their last size.
    QTest::newRow("too low") << QSize(100, 20) << QRect(0, 0, 198, 143) << QRect(0, 3, 100, 17);
}

void TestNetPicture::layoutFollowsSize()
{
    QFETCH(QSize, size);
    QFETCH(QRect, views);
    QFETCH(QRect, caption);
    m_control->resize(size);
    QCOMPARE(stillView(*m_control)->geometry(), views);
    QCOMPARE(gifView(*m_control)->geometry(), views);
    QCOMPARE(m_control->findChild<QLabel *>(u"Label1"_s)->geometry(), caption);
}

void TestNetPicture::switchesViewsByContent()
{
    NetPicture &control = *m_control;
    QCOMPARE(show(control, url("/anim.gif")), Outcome::Gif);
    QVERIFY(gifView(control)->isVisible());
    QVERIFY(stillView(control)->isHidden());
    QCOMPARE(gifView(control)->frameCount(), 2);
    // A freshly shown GIF starts animating at once.
    QVERIFY(gifView(control)->isAnimating());

    QCOMPARE(show(control, url("/blue.png")), Outcome::Still);
    QVERIFY(stillView(control)->isVisible());
    QVERIFY(gifView(control)->isHidden());
    QCOMPARE(stillColour(control), kBlue);
    QVERIFY(!gifView(control)->isAnimating()); // paused while hidden

    QCOMPARE(show(control, url("/green.gif")), Outcome::Gif);
    QVERIFY(gifView(control)->isVisible());
    QVERIFY(stillView(control)->isHidden());
    QCOMPARE(gifView(control)->frameCount(), 3);
    // The GIF view stretches by default, so (5,5) shows the first frame, which is green.
    QCOMPARE(control.grab().toImage().pixel(5, 5), kGreen);

    // Every fetch went to the server, past any cache.
    const auto requests = m_server.requests();
    // One request per load, three in all.
    QCOMPARE(requests.size(), 3);
    for (const auto &request : requests) {
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(request.header("User-Agent"), QByteArray(net::kAgentName));
    }
    // One file held by each view.
    QCOMPARE(tempFiles(), 2);
}

void TestNetPicture::typeComesFromContent_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isGif");

    // Every row is served as image/jpeg (set below) under a misleading extension, so only the
    // bytes can decide which view is used.
    QTest::newRow("png under .gif") << QByteArray("/picture.gif") << testpictures::png(kBlue) << false;
    QTest::newRow("gif under .jpg") << QByteArray("/picture.jpg") << testpictures::gif({kBlue, kRed}) << true;
    QTest::newRow("gif without extension") << QByteArray("/show?id=3") << testpictures::gif({kBlue}) << true;
}

void TestNetPicture::typeComesFromContent()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(bool, isGif);
    m_server.setResponse(path, answer(body, [](TestResponse &r) { r.headers = {{"Content-Type", "image/jpeg"}}; }));

    QCOMPARE(show(*m_control, url(path)), viewOf(isGif));
    QCOMPARE(gifView(*m_control)->isVisible(), isGif);
    QCOMPARE(stillView(*m_control)->isVisible(), !isGif);
    const QRgb shown = isGif ? gifView(*m_control)->currentFrame().pixel(0, 0) : stillColour(*m_control);
    // Blue is the first frame of each GIF and the only colour of the PNG.
    QCOMPARE(shown, kBlue);
}

void TestNetPicture::failuresKeepThePicture_data()
{
    QTest::addColumn<TestResponse>("response");
    QTest::addColumn<QString>("address"); // empty: the served /bad

    const QByteArray png = testpictures::png(kBlue, {64, 64});
    const QByteArray gif = testpictures::gif({kBlue, kGreen});
    auto body = [](const QByteArray &bytes) { return answer(bytes); };

    QTest::newRow("not found") << TestResponse::html("<html>gone</html>", 404) << QString();
    // The body is a valid PNG, but the 500 status alone must refuse it.
    QTest::newRow("server error with a picture") << answer(png, [](TestResponse &r) { r.status = 500; }) << QString();
    QTest::newRow("no picture") << TestResponse::html("<html>hello</html>") << QString();
    QTest::newRow("empty body") << body({}) << QString();
    QTest::newRow("GIF and garbage") << body("GIF89a" + QByteArray(500, '\x13')) << QString();
    // The lower-case head still counts as a GIF (see gifHead), so this body fails in GIF decoding
    // instead.
    QTest::newRow("gif and garbage") << body("gif" + QByteArray(500, '\x13')) << QString();
    QTest::newRow("gif cut before first frame") << body(gif.left(40)) << QString();
    QTest::newRow("png cut") << body(png.left(png.size() / 2)) << QString();
    QTest::newRow("connection cut") << answer(png, [](TestResponse &r) { r.closeAfter = 30; }) << QString();
    QTest::newRow("connection reset") << answer(png, [](TestResponse &r) {
        r.closeAfter = 30;
        r.resetAfter = true;
    }) << QString();
    // 20000 x 20000 is 400 million pixels, announced in a file of a few hundred bytes.
    QTest::newRow("huge png") << body(testpictures::pngAnnouncing({20000, 20000})) << QString();
    QTest::newRow("one colour, 8000 x 8000") << body(testpictures::oneColourPng({8000, 8000}, kBlue)) << QString();
    QTest::newRow("huge gif") << body(testpictures::gif({kBlue}, {2, 2}, 5, {12000, 50})) << QString();
    // The padding alone reaches kMaxFileBytes, so the body is over the limit whatever the PNG's
    // size.
    QTest::newRow("body over the limit") << body(png + QByteArray(pictures::kMaxFileBytes, '\0')) << QString();
    // The same body sent without a length, so the limit must be applied while reading.
    QTest::newRow("unannounced body over the limit") << answer(
        png + QByteArray(pictures::kMaxFileBytes, '\0'), [](TestResponse &r) { r.length = TestResponse::Length::Omit; })
                                                     << QString();
    // The announced length is one byte over the limit while the real body is small; the
    // announcement alone must refuse it.
    QTest::newRow("announced length over the limit") << answer(png, [](TestResponse &r) {
        r.length = TestResponse::Length::Custom;
        r.customLength = QByteArray::number(pictures::kMaxFileBytes + 1);
    }) << QString();
    // Nothing arrives, so only the 2000 ms limit of m_shortWaits ends this download.
    QTest::newRow("never answers") << answer({}, [](TestResponse &r) { r.neverAnswer = true; }) << QString();
    QTest::newRow("falls silent") << answer(png, [](TestResponse &r) {
        // A dripMs of 5000 is above the 2000 ms set by m_shortWaits.
        r.dripMs = 5000;
        r.dripBytes = 10;
    }) << QString();
    QTest::newRow("file address") << TestResponse{} << u"file:///etc/hostname"_s;
    QTest::newRow("ftp address") << TestResponse{} << u"ftp://127.0.0.1/red.png"_s;
    // A single space, because an empty value means /bad; trimmed() makes it an empty address.
    QTest::newRow("empty address") << TestResponse{} << QString(u" "_s);
    QTest::newRow("closed port") << TestResponse{} << u"http://127.0.0.1:1/red.png"_s;
}

// A download that brings no usable picture brings back the still view with
// its previous picture, hides the GIF view, and leaves no file behind.
void TestNetPicture::failuresKeepThePicture()
{
    QFETCH(TestResponse, response);
    QFETCH(QString, address);
    m_server.setResponse("/bad", response);
    NetPicture &control = *m_control;

    // Red as a still picture, then a GIF, so a failure must switch back from the GIF view to the
    // still view that still holds red.
    QCOMPARE(show(control, url("/red.png")), Outcome::Still);
    QCOMPARE(show(control, url("/anim.gif")), Outcome::Gif);

    QCOMPARE(show(control, address.isEmpty() ? url("/bad") : address.trimmed()), Outcome::Still);
    QVERIFY(stillView(control)->isVisible());
    QVERIFY(gifView(control)->isHidden());
    QCOMPARE(stillColour(control), kRed);
    QCOMPARE(tempFiles(), 1); // the red picture's
}

void TestNetPicture::newAddressCancelsRunningDownload()
{
    m_server.setResponse("/slow.png", answer(testpictures::png(kBlue), [](TestResponse &r) { r.delayMs = 300; }));
    m_server.setResponse("/hangs", answer({}, [](TestResponse &r) { r.neverAnswer = true; }));
    NetPicture &control = *m_control;
    QSignalSpy shown(&control, &NetPicture::pictureShown);

    // Three addresses in a row; only the last must produce an outcome.
    control.setPictureURL(url("/hangs"));
    control.setPictureURL(url("/slow.png"));
    control.setPictureURL(url("/red.png"));
    QVERIFY(shown.wait());
    QCOMPARE(stillColour(control), kRed);
    // Neither the slow answer nor the time limit of the hanging one shows up later.
    QTest::qWait(3000);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(stillColour(control), kRed);
    // Cancelled downloads must also close their server connections.
    QTRY_COMPARE(m_server.openConnections(), 0);
}

void TestNetPicture::filesGoWithTheControl()
{
    m_server.setResponse("/hangs", answer({}, [](TestResponse &r) { r.neverAnswer = true; }));
    QCOMPARE(show(*m_control, url("/anim.gif")), Outcome::Gif);
    QCOMPARE(show(*m_control, url("/red.png")), Outcome::Still);
    QCOMPARE(show(*m_control, url("/anim.gif")), Outcome::Gif);
    // Two files after three loads, so loading a second GIF replaces the GIF view's earlier file
    // instead of adding one.
    QCOMPARE(tempFiles(), 2);
    m_control->setPictureURL(url("/hangs"));
    // Waits until the hanging request has reached the server, so the control is destroyed in the
    // middle of a download.
    QTRY_COMPARE(m_server.requests().size(), 4);
    m_control.reset();
    QCOMPARE(tempFiles(), 0);
    QTRY_COMPARE(m_server.openConnections(), 0);
}

void TestNetPicture::withoutViews()
{
    NetPicture::ViewMakers noGif = NetPicture::defaultViewMakers();
    // A maker that returns nullptr leaves the control without that view.
    noGif.gifView = [](QWidget *) -> AniGif * { return nullptr; };
    NetPicture withoutGif(noGif);
    withoutGif.show();
    QVERIFY(!gifView(withoutGif));
    // The GIF shows still, as its first frame.
    QCOMPARE(show(withoutGif, url("/green.gif")), Outcome::Still);
    QVERIFY(stillView(withoutGif)->isVisible());
    QCOMPARE(stillColour(withoutGif), kGreen);

    NetPicture::ViewMakers noStill = NetPicture::defaultViewMakers();
    noStill.pictureView = [](QWidget *) -> QLabel * { return nullptr; };
    NetPicture withoutStill(noStill);
    withoutStill.show();
    QVERIFY(!stillView(withoutStill));
    QCOMPARE(show(withoutStill, url("/anim.gif")), Outcome::Gif);
    // With no still view, a PNG still reports Still and hides the GIF view.
    QCOMPARE(show(withoutStill, url("/red.png")), Outcome::Still);
    QVERIFY(gifView(withoutStill)->isHidden());
    QVERIFY(!withoutStill.setDefaultPicture(QString::fromLatin1(MORLAVI_FIXTURES)));
}

void TestNetPicture::defaultPicture()
{
    NetPicture &control = *m_control;
    const QString path = m_tmp.filePath(u"default.png"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testpictures::png(kGreen));
    }
    const QString broken = m_tmp.filePath(u"broken.png"_s);
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A valid PNG signature followed by bytes that are not a PNG.
        file.write("\x89PNG\r\n\x1a\nnothing more");
    }

    QCOMPARE(show(control, url("/anim.gif")), Outcome::Gif);
    const auto loaded = control.setDefaultPicture(path);
    QVERIFY(loaded.has_value());
    QCOMPARE(stillColour(control), kGreen);
    // Which view shows stays as it was.
    QVERIFY(gifView(control)->isVisible());
    QVERIFY(stillView(control)->isHidden());

    // A broken file, a missing file, a directory and an empty path; each must fail with a reason
    // and leave the green picture in place.
    const QStringList badPaths{broken, m_tmp.filePath(u"missing.png"_s), m_tmp.path(), QString()};
    for (const QString &bad : badPaths) {
        const auto failed = control.setDefaultPicture(bad);
        QVERIFY2(!failed.has_value(), qPrintable(bad));
        QVERIFY(!failed.error().reason.isEmpty());
        QCOMPARE(stillColour(control), kGreen);
    }
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::remove(broken));
}

void TestNetPicture::textsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("textUrl");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("chinese") << u"功夫熊猫 第3集"_s << u"http://zy0.example/?m=vod-detail-id-9.html"_s;
    // The texts that old saving defaults would have swallowed.
    QTest::newRow("CMX and CMD") << u"CMX"_s << u"CMD"_s;
    QTest::newRow("markup stays text") << u"<b>bold</b> & more"_s << u"a\nb\tc"_s;
    // 300 characters of caption and a 50,000-character TextURL.
    QTest::newRow("long") << QString(300, u'字') << QString(50000, u'u');
}

void TestNetPicture::textsRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, textUrl);
    m_control->setText(text);
    m_control->setTextURL(textUrl);
    QCOMPARE(m_control->Text(), text);
    QCOMPARE(m_control->TextURL(), textUrl);
    QCOMPARE(m_control->findChild<QLabel *>(u"Label1"_s)->text(), text);

    MemoryPropertyStore store;
    m_control->writeProperties(store);
    // Empty values are not written, so an empty text is saved as a missing key.
    QCOMPARE(store.contains(u"Text"_s), !text.isEmpty());
    QCOMPARE(store.contains(u"TextURL"_s), !textUrl.isEmpty());

    NetPicture restored;
    // The "before" values show that readProperties overwrites them, and that a missing key clears
    // a field back to empty.
    restored.setText(u"before"_s);
    restored.setTextURL(u"before"_s);
    restored.readProperties(store);
    QCOMPARE(restored.Text(), text);
    QCOMPARE(restored.TextURL(), textUrl);
}

void TestNetPicture::settersMarkChanges()
{
    MemoryPropertyStore store;
    m_control->setText(u"unseen"_s); // no store yet
    m_control->setPropertyStore(&store);
    // Attaching a store marks nothing, even though a text was set earlier.
    QVERIFY(store.changedKeys().isEmpty());
    m_control->setTextURL(u"u"_s);
    m_control->setText(u"t"_s);
    m_control->setText(u"t2"_s);
    // Keys appear in the order they were first changed, each only once, even after two calls to
    // setText.
    QCOMPARE(store.changedKeys(), (QStringList{u"TextURL"_s, u"Text"_s}));

    store.clearChanged();
    m_control->readProperties(store); // restoring is no change
    QVERIFY(store.changedKeys().isEmpty());
    QVERIFY(m_control->Text().isEmpty()); // nothing stored yet
    // Detached because the store on the stack dies before cleanup destroys the control.
    m_control->setPropertyStore(nullptr);
}

void TestNetPicture::textUrlNeverVisible()
{
    // Text1 lies wholly outside the default area.
    QVERIFY(!QRect(QPoint(0, 0), m_control->sizeHint())
                 .intersects(m_control->findChild<QLineEdit *>(u"Text1"_s)->geometry()));
    const QImage before = m_control->grab().toImage();
    m_control->setTextURL(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"_s);
    // Changing TextURL leaves every pixel of the grab unchanged.
    QCOMPARE(m_control->grab().toImage(), before);
    m_control->setText(u"WWWW"_s);
    QVERIFY(m_control->grab().toImage() != before); // the caption does show
}

void TestNetPicture::clicks_data()
{
    QTest::addColumn<QString>("target"); // empty: the control's own background
    QTest::addColumn<QPoint>("at");      // null: the target's centre
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("clicks");

    // Only the left button counts as a click.
    QTest::newRow("caption") << u"Label1"_s << QPoint() << Qt::LeftButton << 1;
    QTest::newRow("caption, right button") << u"Label1"_s << QPoint() << Qt::RightButton << 0;
    QTest::newRow("background gap") << QString() << QPoint(100, 145) << Qt::LeftButton << 1;
    QTest::newRow("Image1") << u"Image1"_s << QPoint() << Qt::LeftButton << 1;
    QTest::newRow("Shape1 lets clicks through") << u"Shape1"_s << QPoint() << Qt::LeftButton << 1;
    QTest::newRow("GIF view") << u"mygif"_s << QPoint() << Qt::LeftButton << 1;
    // The still view swallows clicks, while the GIF view forwards them.
    QTest::newRow("picture view") << u"myimg"_s << QPoint() << Qt::LeftButton << 0;
    QTest::newRow("Text1") << u"Text1"_s << QPoint() << Qt::LeftButton << 0;
}

void TestNetPicture::clicks()
{
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, clicks);
    m_control->resize(700, 500); // brings the elements outside the default area in
    // The GIF view stays hidden until a GIF is loaded, so one is loaded first to make it
    // clickable.
    if (target == u"mygif"_s)
        QCOMPARE(show(*m_control, url("/anim.gif")), Outcome::Gif);
    QWidget *widget = target.isEmpty() ? m_control.get() : m_control->findChild<QWidget *>(target);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());

    QSignalSpy clicked(m_control.get(), &NetPicture::Click);
    // A null point makes QTest click at the widget's centre.
    QTest::mouseClick(widget, button, {}, at);
    QCOMPARE(clicked.size(), clicks);
}

// A click on the GIF view is a click on the control; a double click is not.
void TestNetPicture::gifViewEvents()
{
    QSignalSpy clicked(m_control.get(), &NetPicture::Click);
    // Emitting the view's signals directly tests the control's connections without going through
    // mouse events.
    Q_EMIT gifView(*m_control)->doubleClicked();
    QCOMPARE(clicked.size(), 0);
    Q_EMIT gifView(*m_control)->clicked();
    QCOMPARE(clicked.size(), 1);
}

QTEST_MAIN(TestNetPicture)
#include "tst_netpicture.moc"
