/*
 * Tests for the AniGif view and the pictures helpers, using pictures built in memory by
 * testpictures and written into one temporary directory that lasts for the whole run. Most slots
 * load a file through ReadGif2, whose result is empty on failure and then carries an error with a
 * non-empty reason. They then check the frame count, the current frame, whether the view animates,
 * how it draws and which mouse signals it emits. Data-driven slots pair a _data method, which adds
 * columns and rows, with a slot that fetches them; the animation is observed through the
 * frameChanged signal and isAnimating.
 */
#include "controls/anigif.h"
#include "controls/picturefile.h"
#include "testpictures.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

class TestAniGif : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loadsAndAnimates();
    void badFilesKeepThePicture_data();
    void badFilesKeepThePicture();
    void fileMayGoAfterLoading();
    void pausesWhileHiddenUnlessSynchronized();
    void drawsBySettings_data();
    void drawsBySettings();
    void reportsClicks();
    void gifHead_data();
    void gifHead();
    void pixelBudget();

private:
    QString write(const QString &name, const QByteArray &bytes);

    // Made once per test object, so every file that write puts here goes away with it; a name
    // reused across data rows, such as bad.gif, is overwritten each time.
    QTemporaryDir m_dir;
};

void TestAniGif::initTestCase()
{
    // Every later write depends on this directory, and QTemporaryDir can fail to create it.
    QVERIFY(m_dir.isValid());
    // A view made through create with no parent must not be null; the unique_ptr deletes it right
    // away, because nothing else owns it.
    const std::unique_ptr<AniGif> probe(AniGif::create(nullptr));
    QVERIFY(probe);
}

QString TestAniGif::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // An open failure or a short write gives an empty path, which the caller passes on unchanged
    // to the load it is testing.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void TestAniGif::loadsAndAnimates()
{
    AniGif view;
    view.resize(20, 20);
    // Shown, because pausesWhileHiddenUnlessSynchronized proves that a hidden view does not
    // animate.
    view.show();
    QVERIFY(!view.hasPicture());
    const auto loaded = view.ReadGif2(write(u"two.gif"_s, testpictures::gif({qRgb(255, 0, 0), qRgb(0, 0, 255)})));
    // The ternary reads error() only when the load failed.
    QVERIFY2(loaded.has_value(), qPrintable(loaded.has_value() ? QString() : loaded.error().reason));
    QCOMPARE(view.frameCount(), 2);
    QCOMPARE(view.currentFrame().pixel(0, 0), qRgb(255, 0, 0));
    QVERIFY(view.isAnimating());
    // The spy is made after loading, so its first entry is the step to the second frame, index 1,
    // after the default 5-hundredth delay of about 50 ms.
    QSignalSpy frames(&view, &AniGif::frameChanged);
    QVERIFY(frames.wait());
    QCOMPARE(frames.at(0).at(0).toInt(), 1);
    QCOMPARE(view.currentFrame().pixel(0, 0), qRgb(0, 0, 255));
}

void TestAniGif::badFilesKeepThePicture_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = testpictures::gif({qRgb(0, 255, 0)});
    QTest::newRow("png") << testpictures::png(qRgb(1, 2, 3));
    // It starts like a GIF, but nothing after the signature can be parsed.
    QTest::newRow("garbage after GIF") << QByteArray("GIF89a") + QByteArray(200, '\x7f');
    QTest::newRow("just GIF") << QByteArray("GIF");
    // A one-frame GIF has 13 bytes of signature and screen descriptor plus 12 bytes of colour
    // table, so 20 bytes end inside the colour table.
    QTest::newRow("cut in the header") << good.left(20);
    // 40 bytes keep all 25 header bytes but end before any frame starts.
    QTest::newRow("cut before the first frame") << good.left(40);
    // The frame is 2x2 but the header claims 60000 x 60000, which is 3.6 billion pixels, far above
    // the pixel budget tested in pixelBudget.
    QTest::newRow("announces 60000 x 60000") << testpictures::gif({qRgb(0, 255, 0)}, {2, 2}, 5, {60000, 60000});
    QTest::newRow("empty") << QByteArray();
    // Six bytes of signature plus kMaxFileBytes zeros give a file six bytes over the limit.
    QTest::newRow("over the size limit") << QByteArray("GIF89a") + QByteArray(pictures::kMaxFileBytes, '\0');
}

void TestAniGif::badFilesKeepThePicture()
{
    QFETCH(QByteArray, bytes);
    AniGif view;
    // A good two-frame picture is loaded first, so each bad load can be checked for leaving it in
    // place.
    QVERIFY(view.ReadGif2(write(u"good.gif"_s, testpictures::gif({qRgb(255, 0, 0), qRgb(0, 0, 255)}))));

    const auto result = view.ReadGif2(write(u"bad.gif"_s, bytes));
    QVERIFY(!result);
    QVERIFY(!result.error().reason.isEmpty());
    QCOMPARE(view.frameCount(), 2);
    QVERIFY(!view.currentFrame().isNull());

    // A path that does not exist is refused in the same way.
    QVERIFY(!view.ReadGif2(m_dir.filePath(u"missing.gif"_s)));
    QCOMPARE(view.frameCount(), 2);
}

// The animation runs from memory, so it survives its file and goes round
// more than once.
void TestAniGif::fileMayGoAfterLoading()
{
    // A delay of 2 hundredths makes five frame changes take about a tenth of a second.
    const QString path = write(u"gone.gif"_s, testpictures::gif({qRgb(255, 0, 0), qRgb(0, 0, 255)}, {2, 2}, 2));
    AniGif view;
    view.show();
    QSignalSpy frames(&view, &AniGif::frameChanged);
    // The spy is made before this load, so the first entry is frame 0, shown on loading.
    QVERIFY(view.ReadGif2(path));
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY(frames.size() >= 5);
    QList<int> numbers;
    for (const auto &args : frames)
        numbers.append(args.at(0).toInt());
    // Going back to 0 after 1 shows that the animation wraps around after the file is gone.
    QCOMPARE(numbers.first(5), (QList<int>{0, 1, 0, 1, 0}));
}

void TestAniGif::pausesWhileHiddenUnlessSynchronized()
{
    const QString path = write(u"pause.gif"_s, testpictures::gif({qRgb(255, 0, 0), qRgb(0, 0, 255)}));
    AniGif view;
    QVERIFY(view.ReadGif2(path)); // never shown yet
    QVERIFY(!view.isAnimating());
    view.show();
    QVERIFY(view.isAnimating());
    view.hide();
    QVERIFY(!view.isAnimating());
    // Synchronized keeps the animation running even while the view is hidden.
    view.setSynchronized(true);
    QVERIFY(view.isAnimating());
    view.setSynchronized(false);
    QVERIFY(!view.isAnimating());
}

void TestAniGif::drawsBySettings_data()
{
    QTest::addColumn<AniGif::StretchMode>("stretch");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QRgb>("topLeft");
    QTest::addColumn<QRgb>("bottomRight");

    const QRgb picture = qRgb(255, 0, 0);
    const QRgb back = qRgb(0, 128, 0);
    const QRgb parent = qRgb(10, 20, 30);
    using Mode = AniGif::StretchMode;
    // The view is 60x20 and the picture 4x4. Fill covers the whole view, and OwnSize leaves
    // everything outside the top-left 4x4 in the back colour.
    QTest::newRow("stretched") << Mode::Fill << false << picture << picture;
    QTest::newRow("own size on the back colour") << Mode::OwnSize << false << picture << back;
    // With transparency, the parent's window colour shows instead of the back colour.
    QTest::newRow("own size, transparent") << Mode::OwnSize << true << picture << parent;
    // Fitting a square into 60x20 gives a 20x20 block in the middle, so both corners keep the back
    // colour while the centre is red.
    QTest::newRow("fitted, wider view") << Mode::Fit << false << back << back;
}

void TestAniGif::drawsBySettings()
{
    QFETCH(AniGif::StretchMode, stretch);
    QFETCH(bool, transparent);
    QFETCH(QRgb, topLeft);
    QFETCH(QRgb, bottomRight);

    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(10, 20, 30));
    parent.setPalette(palette);
    // Auto-fill paints the parent's window colour, which a transparent view must let show through
    // in the grab.
    parent.setAutoFillBackground(true);
    parent.resize(60, 20);
    AniGif view(&parent);
    view.setGeometry(0, 0, 60, 20);
    view.setStretch(stretch);
    view.setTransparent(transparent);
    view.setBackColor(QColor(0, 128, 0));
    QCOMPARE(view.Stretch(), stretch);
    QCOMPARE(view.Transparent(), transparent);
    QCOMPARE(view.BackColor(), QColor(0, 128, 0));
    QVERIFY(view.ReadGif2(write(u"still.gif"_s, testpictures::gif({qRgb(255, 0, 0)}, {4, 4}))));

    // Grabbing the parent draws the child over the parent's filled background.
    const QImage shot = parent.grab().toImage();
    QCOMPARE(shot.pixel(0, 0), topLeft);
    QCOMPARE(shot.pixel(59, 19), bottomRight);
    if (stretch == AniGif::StretchMode::Fit)
        QCOMPARE(shot.pixel(30, 10), qRgb(255, 0, 0));
}

void TestAniGif::reportsClicks()
{
    AniGif view;
    view.resize(20, 20);
    view.show();
    QSignalSpy clicks(&view, &AniGif::clicked);
    QSignalSpy doubleClicks(&view, &AniGif::doubleClicked);
    QTest::mouseClick(&view, Qt::LeftButton);
    // Only the left button emits clicked.
    QTest::mouseClick(&view, Qt::RightButton);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(doubleClicks.size(), 0);
    // The clicked count stays at one across the double click, so doubleClicked alone reports it.
    QTest::mouseDClick(&view, Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(doubleClicks.size(), 1);
}

void TestAniGif::gifHead_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("gif");

    QTest::newRow("GIF89a") << QByteArray("GIF89a") << true;
    // The comparison ignores case; the rows show that at least three bytes are needed and that
    // they must come first.
    QTest::newRow("lower case") << QByteArray("gif") << true;
    QTest::newRow("mixed case") << QByteArray("gIf") << true;
    QTest::newRow("two bytes") << QByteArray("GI") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("png") << QByteArray("\x89PNG") << false;
    QTest::newRow("space first") << QByteArray(" GIF") << false;
}

void TestAniGif::gifHead()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, gif);
    QCOMPARE(pictures::startsLikeGif(head), gif);
}

// The one set of picture limits: a picture of more than 16 megapixels is
// refused from its header, before anything is decoded (the same header with
// broken pixel data is refused for its size, not for the broken data).
void TestAniGif::pixelBudget()
{
    const QSize huge(8000, 8000);
    // 8000 x 8000 is 64,000,000 pixels. The pair 4000 x 4000 (16,000,000) and 4001 x 4000
    // (16,004,000) pins the limit exactly, and 10000 x 1 shows that only the product counts, not
    // each side.
    QVERIFY(!pictures::isAllowedSize(huge));
    QVERIFY(pictures::isAllowedSize({4000, 4000}));
    QVERIFY(!pictures::isAllowedSize({4001, 4000}));
    QVERIFY(pictures::isAllowedSize({10000, 1}));

    // A valid file of only a few kilobytes, so the pixel count, not the byte limit, is what must
    // refuse it.
    QByteArray png = testpictures::oneColourPng(huge, qRgb(0, 0, 255));
    QBuffer whole(&png);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const Expected<QImage> refused = pictures::readPicture(&whole);
    QVERIFY(!refused);
    QCOMPARE(refused.error().reason, u"图片太大"_s);

    QByteArray broken = testpictures::pngAnnouncing(huge);
    QBuffer header(&broken);
    QVERIFY(header.open(QIODevice::ReadOnly));
    // The same reason for garbage pixel data proves the refusal comes from the header alone.
    const Expected<QImage> alsoRefused = pictures::readPicture(&header);
    QVERIFY(!alsoRefused);
    QCOMPARE(alsoRefused.error().reason, u"图片太大"_s);
}

QTEST_MAIN(TestAniGif)
#include "tst_anigif.moc"
