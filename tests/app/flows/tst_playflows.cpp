// The actions of the play lists, the result list and the search page, driven
// through the main window: playing with a fake player, opening in the
// browser, copying all addresses, the M3U export, removing, exporting and
// importing favourites, and the settings window.
#include "../../player/fakeplayer.h"
#include "app/desktop/desktopseams.h"
#include "app/flows/playflows.h"
#include "app/widgets/autosizelabel.h"
#include "app/widgets/playentrylist.h"
#include "app/widgets/resultmodel.h"
#include "app/windows/frmmain.h"
#include "app/windows/settingswindow.h"
#include "fakemsgbox.h"
#include "library/m3uexport.h"
#include "player/playersettings.h"
#include "player/playmode.h"
#include "samplesite.h"
#include "sources/playentry.h"
#include "streams/playlistserver.h"
#include "testproxy.h"
#include "testserver.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Entries use the form name$address[$kind]. 预告 has no address, so copying, export and playlists
// skip it; for example, playing from row 1 lists 第02集 and 第03集 only. The trailing $m3u8 on 第03集
// never appears in an address.
const QStringList kEntries{
    u"第01集$https://v.example/1.m3u8"_s,
    u"第02集$https://v.example/2.m3u8"_s,
    u"预告"_s, // no address
    u"第03集$https://v.example/3.m3u8$m3u8"_s,
};

// Encodes text as GB18030 bytes. It is used to put a favourite line in that encoding into
// histoy.dat beside UTF-8 lines, so a test can check that the line's bytes outlast a removal of
// its neighbours.
QByteArray gb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

} // namespace

// Each test gets a fresh folder and window. init() saves external play mode and installs
// file-picker and URL-opener seams, so no real dialog or browser opens.
class TestPlayFlows : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void actionsOnTheirWidgets_data();
    void actionsOnTheirWidgets();
    void play_data();
    void play();
    void playFromHere();
    void playThroughPlaylistServer();
    void stripAdsSetting();
    void openInBrowser_data();
    void openInBrowser();
    void copyAll_data();
    void copyAll();
    void exportM3u();
    void exportM3uFailureIsReported();
    void removeFavourite_data();
    void removeFavourite();
    void removeMergedOrSortedFavourite();
    void exportAndImportFavourites();
    void keysReachActions();
    void settingsWindow();
    void settingsDamagedAndUnwritable();
    void builtInPlayerMissingFallsBackOnce();
    void playOnList1OnlyForStreams_data();
    void playOnList1OnlyForStreams();
    void playModeIsSaved();

private:
    // Finds an action by object name anywhere under the window. Returns nullptr if there is none,
    // so a misnamed action crashes at trigger().
    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QString::fromLatin1(name)); }
    QByteArray fileBytes(const QString &name) const;
    void writeFile(const QString &name, const QByteArray &bytes) const;
    void fillList2(int selected);
    void showFavourites(const QList<int> &selectedRows);

    TestServer m_server; // the notice server of the window's start
    // What the stubbed file picker returns. An empty string stands for a cancelled picker.
    QString m_picked;
    // Every URL the window asked to open, in order. The stub reports success each time.
    QList<QUrl> m_opened;
};

void TestPlayFlows::initTestCase()
{
    // One server serves all tests. It only has to answer requests the window makes on start.
    QVERIFY(m_server.listen());
    m_server.setHandler(samplesite::sampleSiteAnswer);
    testproxy::through(m_server);
}

void TestPlayFlows::init()
{
    QVERIFY(makeFolder());
    // Cleared so that a previous test's pick or opened URLs cannot leak into this one.
    m_picked.clear();
    m_opened.clear();
    desktop::setFilePicker(
        [this](QWidget *, desktop::Pick, const QString &, const QString &, const QString &) { return m_picked; });
    desktop::setUrlOpener([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
    // These tests drive the external player; the built-in one has its own.
    QVERIFY(playmode::save(path(u"morlavi.ini"_s), PlayMode::External));
    QVERIFY(loadWindow());
}

void TestPlayFlows::cleanup()
{
    closeWindow();
    // The seams are reset after the window is closed, so no later code calls into this test
    // object.
    desktop::setFilePicker({});
    desktop::setUrlOpener({});
}

void TestPlayFlows::builtInPlayerMissingFallsBackOnce()
{
    // No player module beside this test: the built-in player cannot be had.
    QVERIFY(playmode::save(path(u"morlavi.ini"_s), PlayMode::BuiltIn));
    FakePlayer player(m_dir->path(), u"player.sh"_s);
    QVERIFY(player.isReady());
    QVERIFY(playersettings::save(path(u"morlavi.ini"_s), {player.path(), u"{url}"_s, false}));
    fillList2(1);
    action("actionPlay")->trigger();
    // One message box starting "无法加载播放组件：" is shown, yet the external player still gets the
    // selected address: row 1, 2.m3u8.
    QCOMPARE(m_boxes->shown.size(), 1);
    QVERIFY2(m_boxes->shown.at(0).text.startsWith(u"无法加载播放组件："_s), qPrintable(m_boxes->shown.at(0).text));
    QTRY_VERIFY(player.hasRun());
    QCOMPARE(player.arguments(), QStringList{u"https://v.example/2.m3u8"_s});

    // Said once: later plays go to the external player without a word.
    FakePlayer again(m_dir->path(), u"again.sh"_s);
    QVERIFY(playersettings::save(path(u"morlavi.ini"_s), {again.path(), u"{url}"_s, false}));
    // The new window reuses the folder. m_boxes is not cleared, so a size of 1 after the second
    // play means no second message was shown.
    delete m_window.data();
    m_window = new FrmMain(m_dir->path());
    fillList2(0);
    action("actionPlayFromHere")->trigger();
    QCOMPARE(m_boxes->shown.size(), 1);
    QTRY_VERIFY(again.hasRun());
}

void TestPlayFlows::playOnList1OnlyForStreams_data()
{
    // Only direct stream addresses play from List1: .m3u8, and .mp4 even with a query. A .html
    // page is not played and raises no box.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("played");
    QTest::newRow("m3u8") << u"线路1$https://v.example/a/index.m3u8"_s << true;
    QTest::newRow("mp4 with a query") << u"线路1$https://v.example/a.mp4?t=1"_s << true;
    QTest::newRow("page") << u"线路1$https://v.example/play/1.html"_s << false;
}

void TestPlayFlows::playOnList1OnlyForStreams()
{
    QFETCH(QString, entry);
    QFETCH(bool, played);
    FakePlayer player(m_dir->path(), u"player.sh"_s);
    QVERIFY(player.isReady());
    QVERIFY(playersettings::save(path(u"morlavi.ini"_s), {player.path(), u"{url}"_s, false}));
    m_window->list1()->addItem(entry);
    m_window->list1()->setCurrentRow(0);
    QAction *play1 = action("actionPlay1");
    QVERIFY(play1);
    QCOMPARE(play1->text(), u"播放"_s);
    play1->trigger();
    QVERIFY(m_boxes->shown.isEmpty());
    if (played) {
        QTRY_VERIFY(player.hasRun());
        // With "{url}" as the argument template, the player's single argument is exactly the
        // entry's parsed address.
        QCOMPARE(player.arguments(), QStringList{PlayEntry::fromLine(entry)->address});
    } else {
        // The player is an external process, so its absence cannot be awaited. The test waits 200
        // ms and then checks that it never ran.
        QTest::qWait(200);
        QVERIFY(!player.hasRun());
    }
}

void TestPlayFlows::playModeIsSaved()
{
    SettingsWindow *window = m_window->openSettings();
    auto *mode = window->findChild<QComboBox *>(u"playModeBox"_s);
    QVERIFY(mode);
    // The box starts on the external player because init() saved that mode.
    QCOMPARE(mode->currentText(), u"外部播放器"_s);
    mode->setCurrentIndex(mode->findText(u"内置播放器"_s));
    window->findChild<QPushButton *>(u"settingsSave"_s)->click();
    QVERIFY(m_boxes->shown.isEmpty());
    // Saving writes the choice under [play] as mode=builtin. The test checks it both through
    // playmode::load and as raw text.
    QCOMPARE(playmode::load(path(u"morlavi.ini"_s)), PlayMode::BuiltIn);
    QFile ini(path(u"morlavi.ini"_s));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("[play]"));
    QVERIFY(text.contains("mode=builtin"));
}

QByteArray TestPlayFlows::fileBytes(const QString &name) const
{
    QFile file(path(name));
    // A missing file reads as "<missing>" instead of empty bytes, so a comparison with an expected
    // empty file cannot pass by accident.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestPlayFlows::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    // QVERIFY in a helper returns only from the helper. The calling test goes on but is marked
    // failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestPlayFlows::fillList2(int selected)
{
    // All four kEntries are added. selected is a row in them, e.g. 1 selects 第02集.
    m_window->list2()->addItems(kEntries);
    m_window->list2()->setCurrentRow(selected);
}

void TestPlayFlows::showFavourites(const QList<int> &selectedRows)
{
    // Command3 fills ListView1 with the favourites from histoy.dat. The selection is then cleared
    // so that only the given rows are selected; an empty list leaves none.
    m_window->findChild<QPushButton *>(u"Command3"_s)->click();
    QTableView *view = m_window->listView1();
    view->clearSelection();
    for (const int row : selectedRows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TestPlayFlows::actionsOnTheirWidgets_data()
{
    // Each row gives an action's object name, the widget that owns it, and the text the user sees.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::newRow("open in browser") << u"actionOpenInBrowser"_s << u"List1"_s << u"在浏览器中打开"_s;
    QTest::newRow("copy all 1") << u"actionCopyAll1"_s << u"List1"_s << u"复制全部地址"_s;
    QTest::newRow("play") << u"actionPlay"_s << u"List2"_s << u"播放"_s;
    QTest::newRow("play from here") << u"actionPlayFromHere"_s << u"List2"_s << u"从此集开始播放"_s;
    QTest::newRow("copy all 2") << u"actionCopyAll2"_s << u"List2"_s << u"复制全部地址"_s;
    QTest::newRow("export m3u") << u"actionExportM3u"_s << u"List2"_s << u"导出 M3U"_s;
    QTest::newRow("remove favourite") << u"actionRemoveFavourite"_s << u"ListView1"_s << u"从收藏夹删除"_s;
    QTest::newRow("export favourites") << u"actionExportFavourites"_s << u"Frame2"_s << u"导出收藏夹"_s;
    QTest::newRow("import favourites") << u"actionImportFavourites"_s << u"Frame2"_s << u"导入收藏夹"_s;
    QTest::newRow("settings") << u"actionSettings"_s << u"Frame2"_s << u"设置"_s;
}

void TestPlayFlows::actionsOnTheirWidgets()
{
    QFETCH(QString, action);
    QFETCH(QString, widget);
    QFETCH(QString, text);
    auto *owner = m_window->findChild<QWidget *>(widget);
    QVERIFY(owner);
    // The action must be a direct child of its widget and in its actions(), and the widget must
    // use ActionsContextMenu. Together these put the action in that widget's right-click menu.
    auto *found = owner->findChild<QAction *>(action, Qt::FindDirectChildrenOnly);
    QVERIFY(found);
    QCOMPARE(found->text(), text);
    QVERIFY(owner->actions().contains(found));
    QCOMPARE(owner->contextMenuPolicy(), Qt::ActionsContextMenu);
}

void TestPlayFlows::play_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("missingPlayer");
    // The template --title "x={url}" splits into two arguments, the quoted part staying one. The
    // file and javascript schemes and an address with a space are refused with 播放失败. A missing
    // program is named in the message.
    QTest::addColumn<QStringList>("arguments"); // empty: refused, with a message holding `message`
    QTest::addColumn<QString>("message");
    QTest::newRow("address") << kEntries.at(1) << false << QStringList{u"--title"_s, u"x=https://v.example/2.m3u8"_s}
                             << QString();
    QTest::newRow("file scheme") << u"第01集$file:///etc/passwd"_s << false << QStringList() << u"播放失败"_s;
    QTest::newRow("javascript") << u"第01集$javascript:alert(1)"_s << false << QStringList() << u"播放失败"_s;
    QTest::newRow("space inside") << u"第01集$https://v.example/a b.m3u8"_s << false << QStringList() << u"播放失败"_s;
    QTest::newRow("missing player") << kEntries.at(0) << true << QStringList() << u"no-such-player"_s;
}

void TestPlayFlows::play()
{
    QFETCH(QString, entry);
    QFETCH(bool, missingPlayer);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    FakePlayer player(m_dir->path(), u"player.sh"_s);
    QVERIFY(player.isReady());
    const QString program = missingPlayer ? path(u"no-such-player"_s) : player.path();
    // The third field is false here. playThroughPlaylistServer leaves it at its default and gets
    // served addresses instead, and here the player gets the entry's address itself.
    QVERIFY(playersettings::save(path(u"morlavi.ini"_s), {program, u"--title \"x={url}\""_s, false}));

    m_window->list2()->addItem(entry);
    m_window->list2()->setCurrentRow(0);
    action("actionPlay")->trigger();
    if (arguments.isEmpty()) {
        // A refusal shows exactly one warning box and never starts the player, which is checked
        // after a 200 ms wait.
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown.at(0).icon, MsgBox::Icon::Warning);
        QVERIFY2(m_boxes->shown.at(0).text.contains(message), qPrintable(m_boxes->shown.at(0).text));
        QTest::qWait(200);
        QVERIFY(!player.hasRun());
    } else {
        QVERIFY(m_boxes->shown.isEmpty());
        QTRY_VERIFY(player.hasRun());
        QCOMPARE(player.arguments(), arguments);
    }
}

void TestPlayFlows::playFromHere()
{
    FakePlayer player(m_dir->path(), u"player.sh"_s);
    QVERIFY(player.isReady());
    QVERIFY(playersettings::save(path(u"morlavi.ini"_s), {player.path(), u"{url}"_s, false}));
    // Playing from row 1 puts rows 1 to 3 into a temporary M3U. 预告 has no address and is left out,
    // which leaves two EXTINF entries.
    fillList2(1);
    action("actionPlayFromHere")->trigger();
    QVERIFY(m_boxes->shown.isEmpty());
    QTRY_VERIFY(player.hasRun());
    const QStringList arguments = player.arguments();
    QCOMPARE(arguments.size(), 1);
    const QString playlist = arguments.first();
    // The player's only argument is the temporary playlist, the same path the launcher reports.
    QCOMPARE(playlist, m_window->playFlows()->launcher().lastPlaylistPath());
    QFile file(playlist);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "#EXTM3U\n#EXTINF:-1,第02集\nhttps://v.example/2.m3u8\n"
                             "#EXTINF:-1,第03集\nhttps://v.example/3.m3u8\n"_ba);
    file.close();
    // The playlist goes with the window.
    delete m_window.data();
    // Deleting the window deletes the temporary playlist.
    QVERIFY(!QFile::exists(playlist));
}

// With ads stripped (the default), the player gets the playlist server's
// addresses, and the temporary playlist lists them; the export keeps the
// origin's.
void TestPlayFlows::playThroughPlaylistServer()
{
    FakePlayer player(m_dir->path(), u"player.sh"_s);
    QVERIFY(player.isReady());
    QVERIFY(playersettings::save(path(u"morlavi.ini"_s), {player.path(), u"{url}"_s}));
    fillList2(1);
    action("actionPlay")->trigger();
    QTRY_VERIFY(player.hasRun());
    QCOMPARE(player.arguments().size(), 1);
    const QUrl served(player.arguments().first());
    QCOMPARE(served.host(), u"127.0.0.1"_s);
    QCOMPARE(PlaylistServer::shared()->originOf(served), QUrl(u"https://v.example/2.m3u8"_s));

    // The argument file is removed so that the next wait sees the second launch, not the first.
    QVERIFY(QFile::remove(player.argsPath()));
    action("actionPlayFromHere")->trigger();
    QTRY_VERIFY(player.hasRun());
    QFile file(player.arguments().value(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Six parts: the #EXTM3U header, two pairs of EXTINF and served address, and the empty part
    // after the final newline.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(1), "#EXTINF:-1,第02集"_ba);
    QCOMPARE(PlaylistServer::shared()->originOf(QUrl(QString::fromUtf8(lines.at(2)))),
             QUrl(u"https://v.example/2.m3u8"_s));
    QCOMPARE(PlaylistServer::shared()->originOf(QUrl(QString::fromUtf8(lines.at(4)))),
             QUrl(u"https://v.example/3.m3u8"_s));
}

void TestPlayFlows::stripAdsSetting()
{
    auto *window = m_window->openSettings();
    auto *box = window->findChild<QCheckBox *>(u"stripAdsBox"_s);
    QVERIFY(box);
    QCOMPARE(box->text(), u"去除插播广告"_s);
    // Stripping is on by default, and a hint text sits beside the box.
    QVERIFY(box->isChecked());
    QVERIFY(!window->findChild<QLabel *>(u"stripAdsHint"_s)->text().isEmpty());
    box->setChecked(false);
    window->findChild<QPushButton *>(u"settingsSave"_s)->click();
    QVERIFY(m_boxes->shown.isEmpty());
    // Unchecking and saving updates both the ini file and the running window's player settings.
    // The file gets strip_ads=false under [play].
    QVERIFY(!playersettings::load(path(u"morlavi.ini"_s)).player.stripAds);
    QVERIFY(!m_window->playFlows()->player().stripAds);
    const QByteArray written = fileBytes(u"morlavi.ini"_s);
    QVERIFY(written.contains("[play]\n"));
    QVERIFY(written.contains("\nstrip_ads=false"));
}

void TestPlayFlows::openInBrowser_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("opened"); // empty: refused with a message
    // A trailing $ with an empty kind is dropped from the opened address. A file address or no
    // address at all is refused with a warning, and nothing is opened.
    QTest::newRow("https") << u"第01集$https://v.example/share/1"_s << u"https://v.example/share/1"_s;
    QTest::newRow("http") << u"第01集$http://v.example/share/1$"_s << u"http://v.example/share/1"_s;
    QTest::newRow("file") << u"第01集$file:///etc/passwd"_s << QString();
    QTest::newRow("no address") << u"第01集"_s << QString();
}

void TestPlayFlows::openInBrowser()
{
    QFETCH(QString, entry);
    QFETCH(QString, opened);
    m_window->list1()->addItem(entry);
    m_window->list1()->setCurrentRow(0);
    action("actionOpenInBrowser")->trigger();
    if (opened.isEmpty()) {
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown.at(0).icon, MsgBox::Icon::Warning);
    } else {
        QCOMPARE(m_opened, QList<QUrl>{QUrl(opened)});
        QVERIFY(m_boxes->shown.isEmpty());
    }
}

void TestPlayFlows::copyAll_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("list");
    // The same check runs for both lists, each with its own copy action.
    QTest::newRow("List1") << u"actionCopyAll1"_s << u"List1"_s;
    QTest::newRow("List2") << u"actionCopyAll2"_s << u"List2"_s;
}

void TestPlayFlows::copyAll()
{
    QFETCH(QString, action);
    QFETCH(QString, list);
    auto *widget = m_window->findChild<PlayList *>(list);
    widget->addItems(kEntries);
    m_window->findChild<QAction *>(action)->trigger();
    // Copy all joins the three addresses with newlines, skipping 预告. Text3 shows the first
    // address, and one "复制成功" box is shown.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"https://v.example/1.m3u8\nhttps://v.example/2.m3u8\nhttps://v.example/3.m3u8"_s);
    QCOMPARE(m_window->text3()->text(), u"https://v.example/1.m3u8"_s);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).text, u"复制成功"_s);

    // Nothing to copy: the clipboard keeps what it had.
    widget->clear();
    widget->addItem(u"预告"_s);
    m_window->findChild<QAction *>(action)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"https://v.example/1.m3u8\nhttps://v.example/2.m3u8\nhttps://v.example/3.m3u8"_s);
    QCOMPARE(m_boxes->shown.size(), 2);
    QCOMPARE(m_boxes->shown.at(1).icon, MsgBox::Icon::Warning);
}

void TestPlayFlows::exportM3u()
{
    // Label3's text names the file. Every entry with an address is exported, whatever row is
    // selected.
    m_window->label3()->setText(u"西游记"_s);
    fillList2(0);
    action("actionExportM3u")->trigger();
    QCOMPARE(fileBytes(u"List/西游记.m3u8"_s), "#EXTM3U\n#EXTINF:-1,第01集\nhttps://v.example/1.m3u8\n"
                                               "#EXTINF:-1,第02集\nhttps://v.example/2.m3u8\n"
                                               "#EXTINF:-1,第03集\nhttps://v.example/3.m3u8\n"_ba);
    // One box confirms the export. The file was written into the List folder under the window's
    // folder.
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).text, u"M3U 播放列表生成成功，已保存在当前目录的[List]文件夹里。"_s);
}

void TestPlayFlows::exportM3uFailureIsReported()
{
    m_window->label3()->setText(u"西游记"_s);
    fillList2(0);
    // A plain file stands where the List folder goes, so the export cannot write.
    QVERIFY(QDir(path(u"List"_s)).removeRecursively());
    writeFile(u"List"_s, "a file where the folder belongs");
    action("actionExportM3u")->trigger();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).icon, MsgBox::Icon::Warning);
    // The warning starts with the failure text and holds no part of the success message.
    QVERIFY(m_boxes->shown.at(0).text.startsWith(u"播放列表生成失败。"_s));
    QVERIFY(!m_boxes->shown.at(0).text.contains(u"成功，"_s));
}

void TestPlayFlows::removeFavourite_data()
{
    // Yes removes the selected favourites, No keeps them, and Yes on a read-only file fails with a
    // second, warning box.
    QTest::addColumn<MsgBox::Answer>("answer");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("removed");
    QTest::newRow("yes") << MsgBox::Answer::Yes << false << true;
    QTest::newRow("no") << MsgBox::Answer::No << false << false;
    QTest::newRow("read-only file") << MsgBox::Answer::Yes << true << false;
}

void TestPlayFlows::removeFavourite()
{
    QFETCH(MsgBox::Answer, answer);
    QFETCH(bool, readOnly);
    QFETCH(bool, removed);
    const QByteArray first = "红楼梦--[国产剧]--2020-01-01--http://zy0.example/v/1.html\r\n";
    const QByteArray legacy = gb18030(u"西游记--动作--2020--http://zy0.example/v/2.html"_s) + "\r\n";
    const QByteArray last = "三国--[国产剧]--2021-01-01--http://zy0.example/v/3.html\r\n";
    // Three favourites, the middle one in GB18030. Rows 0 and 2 are then selected for removal.
    writeFile(u"histoy.dat"_s, first + legacy + last);

    // The remove action is hidden until the favourites are shown. Then it is visible and enabled.
    QVERIFY(!action("actionRemoveFavourite")->isVisible());
    showFavourites({0, 2});
    QVERIFY(action("actionRemoveFavourite")->isEnabled());
    QVERIFY(action("actionRemoveFavourite")->isVisible());
    if (readOnly)
        QVERIFY(QFile::setPermissions(path(u"histoy.dat"_s), QFile::ReadOwner));

    // Boxes from loading are dropped, and the queued answer is given to the Yes/No question.
    m_boxes->shown.clear();
    m_boxes->answers = {answer};
    action("actionRemoveFavourite")->trigger();
    QVERIFY(m_boxes->shown.size() >= 1);
    QCOMPARE(m_boxes->shown.at(0).buttons, MsgBox::Buttons::YesNo);
    if (removed) {
        QCOMPARE(m_boxes->shown.size(), 1);
        // Only the GB18030 line remains, byte for byte. The model shows it decoded as 西游记.
        QCOMPARE(fileBytes(u"histoy.dat"_s), legacy);
        QCOMPARE(m_window->resultModel()->rowCount(), 1);
        QCOMPARE(m_window->resultModel()->row(0).name, u"西游记"_s);
    } else {
        QCOMPARE(m_boxes->shown.size(), readOnly ? 2 : 1);
        if (readOnly)
            QCOMPARE(m_boxes->shown.at(1).icon, MsgBox::Icon::Warning);
        // Nothing is removed: the file is unchanged and all 3 rows stay.
        QCOMPARE(fileBytes(u"histoy.dat"_s), first + legacy + last);
        QCOMPARE(m_window->resultModel()->rowCount(), 3);
    }
}

// A row stands for its hits: a merged row removes each of them, a row of a
// sorted list the hit it shows, wherever that stands in the file.
void TestPlayFlows::removeMergedOrSortedFavourite()
{
    const QByteArray first = "西游记--[国产剧]--2020-01-01--http://zy0.example/v/1.html\r\n";
    const QByteArray middle = "红楼梦--[国产剧]--2020-01-02--http://zy0.example/v/2.html\r\n";
    const QByteArray last = "西游记 [HD]--[国产剧]--2020-01-03--http://zy1.example/v/3.html\r\n";
    writeFile(u"histoy.dat"_s, first + middle + last);

    // Merged, 西游记 and 西游记 [HD] share one row, so 3 lines give 2 rows. Removing row 0 takes out
    // both file lines and leaves the middle one.
    m_window->resultModel()->setMerged(true);
    showFavourites({0});
    QCOMPARE(m_window->resultModel()->rowCount(), 2);
    m_boxes->shown.clear();
    action("actionRemoveFavourite")->trigger();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(fileBytes(u"histoy.dat"_s), middle);

    m_window->resultModel()->setMerged(false);
    writeFile(u"histoy.dat"_s, first + middle + last);
    showFavourites({});
    // Sorted, the model's row 0 is no longer the file's first line. Removal has to find the hit it
    // shows.
    m_window->resultModel()->sort(ResultModel::NameColumn, Qt::DescendingOrder);
    // 西游记 [HD], 西游记, 红楼梦: the first row shown is the file's last line.
    QCOMPARE(m_window->resultModel()->row(0).name, u"西游记 [HD]"_s);
    m_window->listView1()->selectionModel()->select(m_window->resultModel()->index(0, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_boxes->shown.clear();
    action("actionRemoveFavourite")->trigger();
    QCOMPARE(m_boxes->shown.size(), 1);
    // Only the file's last line was removed.
    QCOMPARE(fileBytes(u"histoy.dat"_s), first + middle);
}

void TestPlayFlows::exportAndImportFavourites()
{
    const QByteArray kept = "红楼梦--[国产剧]--2020-01-01--http://zy0.example/v/1.html\r\n";
    const QByteArray other = "三国--[国产剧]--2021-01-01--http://zy0.example/v/3.html\r\n";
    writeFile(u"histoy.dat"_s, kept);

    m_picked = path(u"copy.dat"_s);
    action("actionExportFavourites")->trigger();
    // Export copies histoy.dat byte for byte, and the message mentions the count, 1.
    QCOMPARE(fileBytes(u"copy.dat"_s), kept);
    QCOMPARE(m_boxes->shown.size(), 1);
    QVERIFY(m_boxes->shown.at(0).text.contains(u"1"_s));

    // The imported file holds the kept line again and one new line.
    writeFile(u"other.dat"_s, other + kept);
    showFavourites({});
    m_boxes->shown.clear();
    m_picked = path(u"other.dat"_s);
    action("actionImportFavourites")->trigger();
    // The import skips the line already kept and appends only the new one. That gives kept + other
    // and the message "已导入 1 项收藏。".
    QCOMPARE(fileBytes(u"histoy.dat"_s), kept + other);
    QCOMPARE(m_boxes->shown.size(), 1);
    QVERIFY2(m_boxes->shown.at(0).text.startsWith(u"已导入 1 项收藏。"_s), qPrintable(m_boxes->shown.at(0).text));
    QCOMPARE(m_window->resultModel()->rowCount(), 2); // the list shows the favourites as they are now

    // A cancelled picker does nothing.
    m_boxes->shown.clear();
    // An empty pick stands for a cancelled dialog. Neither import nor export then shows a box or
    // changes the file.
    m_picked.clear();
    action("actionImportFavourites")->trigger();
    action("actionExportFavourites")->trigger();
    QVERIFY(m_boxes->shown.isEmpty());
    QCOMPARE(fileBytes(u"histoy.dat"_s), kept + other);
}

void TestPlayFlows::keysReachActions()
{
    FakePlayer player(m_dir->path(), u"player.sh"_s);
    QVERIFY(player.isReady());
    QVERIFY(playersettings::save(path(u"morlavi.ini"_s), {player.path(), u"{url}"_s, false}));
    writeFile(u"histoy.dat"_s, "红楼梦--[国产剧]--2020-01-01--http://zy0.example/v/1.html\r\n");
    // The window must be active so that the key clicks reach its widgets.
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    showFavourites({0});
    m_window->listView1()->setFocus();
    m_boxes->answers = {MsgBox::Answer::No};
    // Delete on ListView1 reaches the remove action: it asks Yes/No, and the answer is No.
    QTest::keyClick(m_window->listView1(), Qt::Key_Delete);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).buttons, MsgBox::Buttons::YesNo);

    m_window->showDetailPage();
    fillList2(0);
    m_window->list2()->setFocus();
    // Ctrl+Return on List2 plays the selected row, 0, so the player gets 1.m3u8.
    QTest::keyClick(m_window->list2(), Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(player.hasRun());
    QCOMPARE(player.arguments(), QStringList{u"https://v.example/1.m3u8"_s});
}

void TestPlayFlows::settingsWindow()
{
    // An "mpv" on the path is offered; choosing it writes the player part.
    QTemporaryDir bin;
    FakePlayer mpv(bin.path(), u"mpv"_s);
    QVERIFY(mpv.isReady());
    const QByteArray oldPath = qgetenv("PATH");
    // PATH is changed only while the action opens the window, so the window's player search sees
    // just the fake mpv. PATH is restored right after.
    qputenv("PATH", bin.path().toUtf8());
    action("actionSettings")->trigger();
    qputenv("PATH", oldPath);
    // A QPointer becomes null once the window is deleted, which is what the wait after saving
    // relies on.
    QPointer<SettingsWindow> window = m_window->findChild<SettingsWindow *>(u"settingsWindow"_s);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    auto *choice = window->findChild<QComboBox *>(u"playerChoice"_s);
    QCOMPARE(choice->count(), 3); // the default handler, mpv, a custom program
    QCOMPARE(choice->currentIndex(), 0);
    QVERIFY(choice->itemText(1).startsWith(u"mpv"_s));
    QVERIFY(window->findChild<QLabel *>(u"playerNotice"_s)->isHidden());
    choice->setCurrentIndex(1);
    window->findChild<QLineEdit *>(u"playerArguments"_s)->setText(u"--fs {url}"_s);
    window->findChild<QPushButton *>(u"settingsSave"_s)->click();
    QVERIFY(m_boxes->shown.isEmpty());
    QTRY_VERIFY(!window); // closed and gone
    // The saved program is the name "mpv", not the path of the file found. The running window
    // takes the new settings at once.
    QCOMPARE(playersettings::load(path(u"morlavi.ini"_s)).player, (PlayerSettings{u"mpv"_s, u"--fs {url}"_s}));
    QCOMPARE(m_window->playFlows()->player(), (PlayerSettings{u"mpv"_s, u"--fs {url}"_s}));

    // A custom program as written in the file is shown as such.
    QVERIFY(playersettings::save(path(u"morlavi.ini"_s), {u"/opt/player/run"_s, u"-x {url}"_s}));
    delete m_window.data();
    m_window = new FrmMain(m_dir->path());
    auto *custom = m_window->openSettings();
    QCOMPARE(custom->findChild<QComboBox *>(u"playerChoice"_s)->currentText(), u"自定义程序"_s);
    QCOMPARE(custom->findChild<QLineEdit *>(u"playerProgram"_s)->text(), u"/opt/player/run"_s);
    QCOMPARE(custom->chosenPlayer(), (PlayerSettings{u"/opt/player/run"_s, u"-x {url}"_s}));
}

void TestPlayFlows::settingsDamagedAndUnwritable()
{
    // The ini file has an unclosed section header. The window opens with its defaults and shows a
    // notice line instead of a box.
    writeFile(u"morlavi.ini"_s, "[player\nprogram=mpv\n");
    SettingsWindow *window = m_window->openSettings();
    QVERIFY(m_boxes->shown.isEmpty()); // the notice is a line in the window, not a box
    auto *notice = window->findChild<QLabel *>(u"playerNotice"_s);
    QVERIFY(!notice->isHidden());
    QVERIFY(!notice->text().isEmpty());
    QCOMPARE(window->findChild<QComboBox *>(u"playerChoice"_s)->currentIndex(), 0); // the defaults

    // A folder in the file's place: the failure is said and the window stays.
    QVERIFY(QFile::remove(path(u"morlavi.ini"_s)));
    // A folder takes the ini file's place, so saving fails: one warning box is shown and the
    // settings window stays open.
    QVERIFY(QDir(m_dir->path()).mkdir(u"morlavi.ini"_s));
    window->findChild<QPushButton *>(u"settingsSave"_s)->click();
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.at(0).icon, MsgBox::Icon::Warning);
    QVERIFY(window->isVisible());
}

QTEST_MAIN(TestPlayFlows)
#include "tst_playflows.moc"
