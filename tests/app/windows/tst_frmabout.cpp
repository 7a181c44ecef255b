/*
 * Tests the about window against its drawn design: captions, colours, fonts and placement, with
 * positions given in twips and divided by 15 to get pixels. Every test opens the window through
 * FrmAbout::showAbout, and cleanup deletes whatever FrmAbout::instance holds, so each test starts
 * with no about window. initTestCase points network traffic at a local server that answers 404 to
 * everything and keeps the application alive when windows close. outlivesTheMainWindow turns
 * quitting back on for its own run and switches it off again afterwards.
 */
#include "app/widgets/picturebox.h"
#include "app/windows/frmabout.h"
#include "app/windows/frmmain.h"
#include "fakemsgbox.h"
#include "testproxy.h"
#include "testserver.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gathers every visible top-level FrmAbout, so a test can count the about windows actually on
// screen rather than trust the single instance pointer.
QList<FrmAbout *> aboutWindows()
{
    QList<FrmAbout *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *about = qobject_cast<FrmAbout *>(widget); about && about->isVisible())
            found.append(about);
    }
    return found;
}

} // namespace

class TestFrmAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void layout_data();
    void layout();
    void pictures();
    void okClosesAndFrees();
    void aboutButtonKeepsOneWindow();
    void outlivesTheMainWindow();

private:
    TestServer m_server;
    QTemporaryDir m_dir;
};

void TestFrmAbout::initTestCase()
{
    QVERIFY(m_server.listen());
    // Every request gets an empty 404 page, so nothing a window fetches reaches a real host.
    m_server.setHandler([](const RecordedRequest &) { return TestResponse::html({}, 404); });
    testproxy::through(m_server);
    QVERIFY(m_dir.isValid());
    // Every test closes its windows itself; the process must not end early.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestFrmAbout::cleanup()
{
    // Deleting a null pointer does nothing, so this also holds for tests that closed and freed
    // their window.
    delete FrmAbout::instance();
}

void TestFrmAbout::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");

    // Twips become pixels by dividing by 15: Label1's 480, 90, 1995, 345 give 32, 6, 133, 23.
    QTest::newRow("Label1") << u"Label1"_s << QRect(480, 90, 1995, 345) << u"每天扫码领红包"_s;
    QTest::newRow("Label2") << u"Label2"_s << QRect(3840, 90, 1995, 345) << u"支付宝扫码赞助"_s;
    QTest::newRow("Image1") << u"Image1"_s << QRect(240, 600, 2610, 2865) << QString();
    QTest::newRow("Image2") << u"Image2"_s << QRect(3600, 600, 2610, 2865) << QString();
    QTest::newRow("Command1") << u"Command1"_s << QRect(4920, 4200, 975, 375) << u"确定"_s;
}

void TestFrmAbout::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);

    FrmAbout *about = FrmAbout::showAbout();
    QCOMPARE(about->windowTitle(), u"关于"_s);
    QCOMPARE(about->size(), QSize(422, 312));
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QVERIFY(about->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!about->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!about->parentWidget());

    auto *widget = about->findChild<QWidget *>(name);
    QVERIFY(widget);
    // Integer division truncates, so the expected rectangle uses the same rounding as the window's
    // own layout must.
    QCOMPARE(widget->geometry(), QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(label->font().family(), u"宋体"_s);
        QCOMPARE(label->font().pointSizeF(), 14.25);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), caption);
    }
}

void TestFrmAbout::pictures()
{
    FrmAbout *about = FrmAbout::showAbout();
    auto *first = about->findChild<PictureBox *>(u"Image1"_s);
    auto *second = about->findChild<PictureBox *>(u"Image2"_s);
    // Picture 1 fills its frame at its own size; picture 2 is stretched.
    QCOMPARE(first->picture().size(), QSize(174, 191));
    // The frame of 2610 by 2865 twips is 174 by 191 pixels, the first picture's own size, while
    // the second picture's 415 by 445 is squeezed into the same frame.
    QCOMPARE(first->contentsRect().size(), QSize(174, 191));
    QCOMPARE(second->picture().size(), QSize(415, 445));
    QCOMPARE(second->contentsRect().size(), QSize(174, 191));

    auto *note = about->findChild<QLabel *>(u"Label3"_s);
    QCOMPARE(note->text(), u"说明：如果你有什么好的建议可以留言给我们，我们会积极采纳的哟！"_s);
    QCOMPARE(note->pos(), QPoint(24, 248));
    QCOMPARE(note->size(), note->sizeHint());
    QCOMPARE(note->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void TestFrmAbout::okClosesAndFrees()
{
    QPointer<FrmAbout> about = FrmAbout::showAbout();
    QVERIFY(QTest::qWaitForWindowExposed(about.data()));
    QTest::mouseClick(about->findChild<QPushButton *>(u"Command1"_s), Qt::LeftButton);
    // Deletion is deferred to the event loop, so the guarded pointer only becomes null after
    // QTRY_VERIFY has let events run.
    QTRY_VERIFY(!about);
    QVERIFY(!FrmAbout::instance());

    // The next opening starts afresh.
    QPointer<FrmAbout> again = FrmAbout::showAbout();
    QVERIFY(again);
    QVERIFY(again->isVisible());
}

void TestFrmAbout::aboutButtonKeepsOneWindow()
{
    FakeMessageBoxes boxes;
    FrmMain window(m_dir.path());
    window.load();
    auto *about = window.findChild<QPushButton *>(u"Command5"_s);
    QTest::mouseClick(about, Qt::LeftButton);
    QTest::mouseClick(about, Qt::LeftButton);
    // Two clicks on the about button must still leave exactly one visible about window.
    QCOMPARE(aboutWindows().size(), 1);
    QVERIFY(window.isVisible());
    QVERIFY(window.isEnabled());
}

// The about window has no owner: it stays when the main window goes, and
// the program ends only when both are closed.
void TestFrmAbout::outlivesTheMainWindow()
{
    FakeMessageBoxes boxes;
    QPointer<FrmMain> window = new FrmMain(m_dir.path());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->load();
    QTest::mouseClick(window->findChild<QPushButton *>(u"Command5"_s), Qt::LeftButton);
    QPointer<FrmAbout> about = FrmAbout::instance();
    QVERIFY(about);

    // Run the program's event loop as the program does, and close the two
    // windows from within it.
    bool aboutOpenWithoutMain = false;
    // Quitting on the last closed window is switched on only here; exit code 0 then shows that
    // closing both windows ended the loop.
    QApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(0, qApp, [&] {
        window->close();
        // The nested single shot runs after the main window's close has been handled, so the check
        // sees the state once the main window is gone.
        QTimer::singleShot(0, qApp, [&] {
            aboutOpenWithoutMain = (!window || !window->isVisible()) && about && about->isVisible();
            about->close();
        });
    });
    QTimer neverEnded; // stops the loop only if the program would not end by itself
    neverEnded.setSingleShot(true);
    // If the loop never ends by itself, this ends it with 99 after 20 seconds, so the comparison
    // with 0 below fails instead of the test hanging.
    connect(&neverEnded, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    neverEnded.start(20000);
    const int code = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(false);

    QVERIFY(aboutOpenWithoutMain);
    QCOMPARE(code, 0);
    // The main window was marked delete-on-close, so both guarded pointers clear once their
    // deferred deletions have run.
    QTRY_VERIFY(!about);
    QTRY_VERIFY(!window);
}

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
