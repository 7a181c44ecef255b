/*
 * Tests FavouriteUpdates, which reads each favourite's detail page, compares its play entries with
 * a saved record and flags a favourite when a new entry appears. Every test gets a fresh temporary
 * folder, where the record is kept as favourites-state.json. A loopback server answers for the
 * made-up host zy0.example with pages of numbered episodes. The usual order is make(), which
 * constructs and loads, then one or more checkAll() calls, each waiting for a single finished
 * signal. opened() clears a flag, and a restart is a second object built on the same folder.
 */
#include "library/updates/favouriteupdates.h"
#include "net/netpolicy.h"
#include "testproxy.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both links share the host zy0.example, and serve() keys each answer on host and path, so a test
// can change what one link returns without touching the other.
const QString kSeries = u"http://zy0.example/detail/series.html"_s;
const QString kFilm = u"http://zy0.example/detail/film.html"_s;

// A page of this test: one play entry per line, all for play source ②.
QByteArray pageOf(int episodes)
{
    // Each line is an entry for episode i in the form 第i集$address; pageOf(2) gives two lines, for
    // .../1.m3u8 and .../2.m3u8, each ending in a newline.
    QByteArray page;
    for (int i = 1; i <= episodes; ++i)
        page += "第" + QByteArray::number(i) + "集$http://cdn.example/" + QByteArray::number(i) + ".m3u8\n";
    return page;
}

DetailPage parsePage(const QByteArray &body)
{
    // Each non-empty line becomes one source2 entry. The trailing newline from pageOf() leaves an
    // empty last piece, which is skipped, so pageOf(2) gives 2 entries. An empty body gives a page
    // with no entries at all, which the failing-page test relies on.
    DetailPage page;
    for (const QByteArray &line : body.split('\n')) {
        if (!line.isEmpty())
            page.source2.append(QString::fromUtf8(line));
    }
    return page;
}

} // namespace

class TestFavouriteUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void newEpisodeFlagsThatHit();
    void failingPageKeepsTheState();
    void openingClears();
    void restartKeepsTheFlag();
    void sixAtOnce();
    void brokenFileSetAside();

private:
    std::unique_ptr<FavouriteUpdates> make()
    {
        // Every link is handed parsePage as its body parser, and the object is built on the test's
        // folder with the shared manager.
        auto updates = std::make_unique<FavouriteUpdates>(
            m_folder->path(), m_manager, [](const QString &) { return PageRead::BodyParser(parsePage); });
        const Expected<void> loaded = updates->load();
        // A failed load only warns, so the test still gets an object holding whatever load left in
        // it.
        if (!loaded)
            qWarning() << loaded.error().reason;
        return updates;
    }
    // Runs one check to its end; false when it did not end or saving failed.
    bool checkAll(FavouriteUpdates &updates, const QStringList &links)
    {
        // The spy exists before check() so an emission made during the call is not missed; the
        // check must emit exactly once, so a second finished for the same check also fails.
        QSignalSpy finished(&updates, &FavouriteUpdates::finished);
        updates.check(links);
        return finished.wait(30000) && finished.size() == 1 && finished.at(0).at(0).value<Expected<void>>().has_value();
    }
    void serve(const QString &link, int episodes)
    {
        // Calling this again for the same link replaces its page, which is how the tests add an
        // eleventh episode.
        m_server.setResponse(u"zy0.example"_s, QUrl(link).path().toUtf8(), TestResponse::html(pageOf(episodes)));
    }

    TestServer m_server;
    // Made once per test case from this object and shared by every FavouriteUpdates the tests
    // build.
    QNetworkAccessManager *m_manager = nullptr;
    // Replaced in init(), so each test starts with an empty folder and no saved record.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestFavouriteUpdates::initTestCase()
{
    QVERIFY(m_server.listen());
    // Requests for the made-up zy0.example host rely on this to end at m_server.
    testproxy::through(m_server);
    // QSignalSpy needs the type registered to record the Expected<void> argument of finished.
    qRegisterMetaType<Expected<void>>();
    m_manager = net::makeManager(this);
}

void TestFavouriteUpdates::init()
{
    // The server lives for the whole test case, so pages served and requests seen by the earlier
    // test are dropped here.
    m_server.clearResponses();
    m_server.clearRequests();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestFavouriteUpdates::newEpisodeFlagsThatHit()
{
    serve(kSeries, 10);
    serve(kFilm, 1);
    auto updates = make();
    // First check: 10 episodes for the series and 1 for the film become the record.
    QVERIFY(checkAll(*updates, {kSeries, kFilm}));
    // The first check only records.
    QVERIFY(!updates->isFlagged(kSeries));
    QVERIFY(!updates->isFlagged(kFilm));
    QCOMPARE(updates->progressText(), u"检查更新 2/2，0 个有更新"_s);
    // The record reaches the folder after the first check.
    QVERIFY(QFile::exists(m_folder->filePath(u"favourites-state.json"_s)));

    // One more entry than recorded, 11 against 10, is the new episode the next check should name.
    serve(kSeries, 11);
    QSignalSpy changed(updates.get(), &FavouriteUpdates::hitChanged);
    QVERIFY(checkAll(*updates, {kSeries, kFilm}));
    QVERIFY(updates->isFlagged(kSeries));
    QCOMPARE(updates->toolTip(kSeries), u"有更新：第11集"_s);
    // The unchanged source flags nothing.
    QVERIFY(!updates->isFlagged(kFilm));
    QCOMPARE(updates->toolTip(kFilm), QString());
    // The progress text counts links done over links asked, then how many links are flagged.
    QCOMPARE(updates->progressText(), u"检查更新 2/2，1 个有更新"_s);
    QVERIFY(!changed.isEmpty());

    // Checking again sees nothing new and keeps the flag.
    QVERIFY(checkAll(*updates, {kSeries, kFilm}));
    QVERIFY(updates->isFlagged(kSeries));
    QVERIFY(!updates->isFlagged(kFilm));
    // The favourites file is no business of the check.
    QVERIFY(!QFile::exists(m_folder->filePath(u"histoy.dat"_s)));
}

void TestFavouriteUpdates::failingPageKeepsTheState()
{
    serve(kSeries, 10);
    auto updates = make();
    QVERIFY(checkAll(*updates, {kSeries}));
    // A copy of the ten-episode record, compared against after each failed check.
    const favstate::StateMap before = updates->state();

    m_server.setResponse(u"zy0.example"_s, "/detail/series.html", TestResponse::html("gone", 404));
    QVERIFY(checkAll(*updates, {kSeries}));
    // A 404 changes nothing in the record and sets no flag. The reason goes to the tool tip, and
    // the failed link still counts as done in 1/1.
    QCOMPARE(updates->state(), before);
    QVERIFY(!updates->isFlagged(kSeries));
    QCOMPARE(updates->toolTip(kSeries), u"检查失败：HTTP 404"_s);
    QCOMPARE(updates->progressText(), u"检查更新 1/1，0 个有更新"_s);

    // A page without any entry says nothing either.
    m_server.setResponse(u"zy0.example"_s, "/detail/series.html", TestResponse::html(QByteArray()));
    // An empty body parses to no entries, and that is reported as a failure rather than recorded
    // as a page whose episodes all vanished.
    QVERIFY(checkAll(*updates, {kSeries}));
    QCOMPARE(updates->state(), before);
    QCOMPARE(updates->toolTip(kSeries), u"检查失败：没有播放地址"_s);

    // The state kept is the one of ten episodes: the eleventh flags.
    serve(kSeries, 11);
    QVERIFY(checkAll(*updates, {kSeries}));
    QVERIFY(updates->isFlagged(kSeries));
    QCOMPARE(updates->toolTip(kSeries), u"有更新：第11集"_s);

    // A flagged hit whose page fails stays flagged and says both.
    m_server.setResponse(u"zy0.example"_s, "/detail/series.html", TestResponse::html("gone", 404));
    QVERIFY(checkAll(*updates, {kSeries}));
    QVERIFY(updates->isFlagged(kSeries));
    // The tool tip holds the hit line and the failure line, joined by a newline.
    QCOMPARE(updates->toolTip(kSeries), u"有更新：第11集\n检查失败：HTTP 404"_s);
}

void TestFavouriteUpdates::openingClears()
{
    serve(kSeries, 10);
    auto updates = make();
    QVERIFY(checkAll(*updates, {kSeries}));
    serve(kSeries, 11);
    QVERIFY(checkAll(*updates, {kSeries}));
    QVERIFY(updates->isFlagged(kSeries));

    QSignalSpy changed(updates.get(), &FavouriteUpdates::hitChanged);
    // The page as the viewer saw it, 11 entries here, becomes the record and clears the flag with
    // exactly one hitChanged.
    QVERIFY(updates->opened(kSeries, parsePage(pageOf(11))).has_value());
    QVERIFY(!updates->isFlagged(kSeries));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(updates->toolTip(kSeries), QString());

    // Never again for the same episode, and not after a restart either.
    QVERIFY(checkAll(*updates, {kSeries}));
    QVERIFY(!updates->isFlagged(kSeries));
    // A second object loading the same folder sees no flag either, so opened() also wrote the
    // record to the file.
    QVERIFY(!make()->isFlagged(kSeries));

    // Opening a hit the check does not keep records nothing.
    QVERIFY(updates->opened(kFilm, parsePage(pageOf(3))).has_value());
    QVERIFY(!updates->state().contains(kFilm));
}

void TestFavouriteUpdates::restartKeepsTheFlag()
{
    serve(kSeries, 10);
    {
        auto updates = make();
        QVERIFY(checkAll(*updates, {kSeries}));
        serve(kSeries, 11);
        QVERIFY(checkAll(*updates, {kSeries}));
        QVERIFY(updates->isFlagged(kSeries));
    }
    auto again = make();
    QVERIFY(again->isFlagged(kSeries));
    QCOMPARE(again->toolTip(kSeries), u"有更新：第11集"_s);
    // A failed check after the restart does not lose it.
    m_server.setResponse(u"zy0.example"_s, "/detail/series.html", TestResponse::html("gone", 500));
    QVERIFY(checkAll(*again, {kSeries}));
    QVERIFY(again->isFlagged(kSeries));
}

void TestFavouriteUpdates::sixAtOnce()
{
    QStringList links;
    // Fourteen links, with link i serving i + 1 episodes, so each gets its own record entry.
    for (int i = 0; i < 14; ++i) {
        links.append(u"http://zy0.example/detail/%1.html"_s.arg(i));
        serve(links.last(), i + 1);
    }
    auto updates = make();
    int read = 0;
    int mostAtOnce = 0;
    // The test counts each hitChanged as one page read, so requests received minus that count
    // gives the pages in flight; the highest such value is kept.
    connect(&m_server, &TestServer::requestReceived, updates.get(),
            [&] { mostAtOnce = qMax(mostAtOnce, int(m_server.requests().size()) - read); });
    connect(updates.get(), &FavouriteUpdates::hitChanged, updates.get(), [&] { ++read; });
    QVERIFY(checkAll(*updates, links));
    // Each link is requested exactly once, and each ends up in the record.
    QCOMPARE(m_server.requests().size(), links.size());
    QCOMPARE(updates->state().size(), links.size());
    // The peak of pages in flight may not pass UpdateCheck::kPagesAtOnce.
    QVERIFY(mostAtOnce <= UpdateCheck::kPagesAtOnce);
}

void TestFavouriteUpdates::brokenFileSetAside()
{
    const QString path = m_folder->filePath(u"favourites-state.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    // Built directly rather than through make(), so the test sees the load error itself instead of
    // a warning.
    FavouriteUpdates updates(m_folder->path(), m_manager,
                             [](const QString &) { return PageRead::BodyParser(parsePage); });
    const Expected<void> loaded = updates.load();
    QVERIFY(!loaded.has_value());
    // The error reason names the file the broken record is kept under, whose name begins with
    // favourites-state.json.broken-.
    QVERIFY(loaded.error().reason.contains(u"favourites-state.json.broken-"_s));
    QVERIFY(updates.state().isEmpty());
    const QStringList aside = QDir(m_folder->path()).entryList({u"favourites-state.json.broken-*"_s});
    // Exactly one such file is in the folder, and the object starts with an empty record.
    QCOMPARE(aside.size(), 1);
}

QTEST_GUILESS_MAIN(TestFavouriteUpdates)
#include "tst_favouriteupdates.moc"
