/*
 * Checks that the main window can be used from the keyboard alone: Tab reaches each named button,
 * Space presses it, and Return or keypad Enter in the result list and the play lists does what a
 * mouse would. The fixture loads a fresh window before each test function and closes it
 * afterwards. Each test first activates the window, then sets focus, sends key clicks through
 * QTest, and reads back widget text, the window's current record or what the fake message box
 * recorded.
 */
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmabout.h"
#include "app/windows/frmmain.h"
#include "fakemsgbox.h"
#include "testproxy.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The main window without a mouse: Tab reaches every button, Space presses
// it, Enter in the lists does what a double-click does.
class TestKeyboard : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void everyButtonByTabAndSpace_data();
    void everyButtonByTabAndSpace();
    void enterInResultListOpensTheRow_data();
    void enterInResultListOpensTheRow();
    void enterInPlayListCopiesTheEntry_data();
    void enterInPlayListCopiesTheEntry();

private:
    // Looks a child up by object name; findChild gives nullptr when no child has that name, so a
    // renamed widget makes the calling test crash on the dereference rather than fail a compare.
    template <typename T = QWidget> T *control(const QString &name) const { return m_window->findChild<T *>(name); }
    void activate();

    TestServer m_server;
};

void TestKeyboard::initTestCase()
{
    QVERIFY(m_server.listen());
    // Every request routed to the local server gets an empty page with status 404.
    m_server.setHandler([](const RecordedRequest &) { return TestResponse::html({}, 404); });
    testproxy::through(m_server);
    QVERIFY(makeFolder());
    // Keeps cleanup's closing of the window from ending the application between test functions.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestKeyboard::init()
{
    QVERIFY(loadWindow());
}

void TestKeyboard::cleanup()
{
    closeWindow();
    // Removes the about window a test may have opened so the next test starts without one; delete
    // on a null pointer does nothing.
    delete FrmAbout::instance();
}

void TestKeyboard::activate()
{
    m_window->activateWindow();
    // Key clicks go to QApplication::focusWidget(), which is only set once the window is active,
    // so each test waits here first.
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
}

void TestKeyboard::everyButtonByTabAndSpace_data()
{
    QTest::addColumn<bool>("detailPage");
    QTest::addColumn<QString>("button");

    for (const char *name : {"Command2", "Command3", "Command5", "sourcesButton", "mergeButton"})
        QTest::newRow(name) << false << QString::fromLatin1(name);
    for (const char *name : {"Command1_0", "Command1_1", "Command4"})
        QTest::newRow(name) << true << QString::fromLatin1(name);
}

void TestKeyboard::everyButtonByTabAndSpace()
{
    QFETCH(bool, detailPage);
    QFETCH(QString, button);

    activate();
    if (detailPage) {
        m_window->showDetailPage();
        control(u"Text2"_s)->setFocus();
    } else {
        control(u"Text1"_s)->setFocus();
    }
    // Whatever the button starts, it asks nothing of the user.
    m_boxes->answers = {MsgBox::Answer::No};
    // Presses Tab from the page's text field at most 12 times, stopping as soon as the named
    // button holds focus; if it is not reached, the compare below fails.
    for (int step = 0; step < 12 && QApplication::focusWidget()->objectName() != button; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), button);

    auto *target = control<QPushButton>(button);
    QSignalSpy clicked(target, &QPushButton::clicked);
    QTest::keyClick(target, Qt::Key_Space);
    // One Space press and release must give exactly one clicked signal.
    QCOMPARE(clicked.size(), 1);
}

void TestKeyboard::enterInResultListOpensTheRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Keypad Enter arrives with KeypadModifier set, so both key forms are tried.
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestKeyboard::enterInResultListOpensTheRow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    activate();
    QList<ResultRow> rows;
    for (int i = 0; i < 3; ++i)
        rows.append({u"hit"_s + QString::number(i), u"电影"_s, u"2024-01-01"_s, QString()});
    m_window->onEngineRows(0, rows);
    auto *view = control<QTableView>(u"ListView1"_s);
    view->setFocus();
    // Starts on row 0; the Down press moves to row 1, so the label must read "hit1" and the record
    // must be that of rows.at(1).
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(control<QLabel>(u"Label3"_s)->text(), u"hit1"_s);
    QCOMPARE(m_window->currentRecord(), rows.at(1).recordLine());
    // The key is used up here: nothing else in the window acts on it.
    QCOMPARE(m_window->resultModel()->rowCount(), 3);
}

void TestKeyboard::enterInPlayListCopiesTheEntry_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("List1") << u"List1"_s;
    QTest::newRow("List2") << u"List2"_s;
}

void TestKeyboard::enterInPlayListCopiesTheEntry()
{
    QFETCH(QString, list);

    activate();
    m_window->showDetailPage();
    auto *entries = control<PlayList>(list);
    // Entries have the form name$url; selecting row 1 and pressing Return must put the text after
    // '$' of the second entry into the third text field and show one message box.
    entries->addItems({u"第01集$https://v.example/1.m3u8"_s, u"第02集$https://v.example/2.m3u8"_s});
    entries->setFocus();
    entries->setCurrentRow(1);
    QTest::keyClick(entries, Qt::Key_Return);
    QCOMPARE(m_window->text3()->text(), u"https://v.example/2.m3u8"_s);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).text, u"复制成功"_s);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
