/*
 * Checks the favourites state. For each favourite link, a StateMap entry keeps the play sources
 * last seen, whether the favourite is flagged, and the label that raised the flag. applyCheck
 * compares a fresh list of sources with the stored one: it records on first sight and flags on a
 * change, while applyOpening clears the flag when the favourite is opened. writeState and
 * readState keep the map in favourites-state.json inside a folder. fromJson skips entries of the
 * wrong shape but refuses a file whose overall shape is wrong.
 */
#include "library/updates/favouritesstate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using favstate::CheckResult;
using favstate::SeenSource;

namespace {

// The key of the state entry in most of the tests.
const QString kLink = u"http://zy0.example/detail/1.html"_s;

// Gives two sources: a fixed one with 2 items whose last label is 高清, and one with count items
// whose last label is 第<count>集 unless last is given, so episodes(11) ends in 第11集.
QList<SeenSource> episodes(qsizetype count, const QString &last = {})
{
    return {SeenSource{2, u"高清"_s}, SeenSource{count, last.isEmpty() ? u"第%1集"_s.arg(count) : last}};
}

} // namespace

class TestFavouritesState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
    void flagStaysUntilOpened();
    void openingUntracked();
    void fileRoundTrip();
    void missingAndBrokenFiles();
};

void TestFavouritesState::check_data()
{
    QTest::addColumn<QList<SeenSource>>("before");
    QTest::addColumn<QList<SeenSource>>("now");
    QTest::addColumn<CheckResult>("result");
    QTest::addColumn<QString>("newLabel");

    // The second source's count and last label both change, and the flag carries the new last
    // label.
    QTest::newRow("one more episode") << episodes(10) << episodes(11) << CheckResult::Flagged << u"第11集"_s;
    QTest::newRow("unchanged") << episodes(10) << episodes(10) << CheckResult::Unchanged << QString();
    // The count stays 10 but the last label differs, which is enough to flag.
    QTest::newRow("other last label") << episodes(10) << episodes(10, u"第10集(修复)"_s) << CheckResult::Flagged
                                      << u"第10集(修复)"_s;
    // The first source drops from 2 items to 1 with the same last label and the second is
    // unchanged, so nothing is flagged.
    QTest::newRow("fewer, same last") << episodes(10)
                                      << QList<SeenSource>{SeenSource{1, u"高清"_s}, SeenSource{10, u"第10集"_s}}
                                      << CheckResult::Unchanged << QString();
    // Before there was only the first source; the source that appears flags with its last label.
    QTest::newRow("a new play source") << QList<SeenSource>{SeenSource{2, u"高清"_s}} << episodes(3)
                                       << CheckResult::Flagged << u"第3集"_s;
}

void TestFavouritesState::check()
{
    QFETCH(QList<SeenSource>, before);
    QFETCH(QList<SeenSource>, now);
    QFETCH(CheckResult, result);
    QFETCH(QString, newLabel);

    favstate::StateMap state;
    // The first check only records.
    QCOMPARE(favstate::applyCheck(state, kLink, before), CheckResult::Recorded);
    QVERIFY(!state.value(kLink).flagged);
    QCOMPARE(favstate::applyCheck(state, kLink, now), result);
    QCOMPARE(state.value(kLink).flagged, result == CheckResult::Flagged);
    QCOMPARE(state.value(kLink).newLabel, newLabel);
    // Every check stores the sources it saw, flagged or not, so the next check compares against
    // them.
    QCOMPARE(state.value(kLink).sources, now);
}

void TestFavouritesState::flagStaysUntilOpened()
{
    favstate::StateMap state;
    favstate::applyCheck(state, kLink, episodes(10));
    QCOMPARE(favstate::applyCheck(state, kLink, episodes(11)), CheckResult::Flagged);
    // A later check that sees the same keeps the flag and does not flag anew.
    QCOMPARE(favstate::applyCheck(state, kLink, episodes(11)), CheckResult::Unchanged);
    QVERIFY(state.value(kLink).flagged);
    QCOMPARE(state.value(kLink).newLabel, u"第11集"_s);

    // applyOpening returns true here because it cleared a flag.
    QVERIFY(favstate::applyOpening(state, kLink, episodes(11)));
    QVERIFY(!state.value(kLink).flagged);
    // Once cleared, the same episode never flags again.
    QCOMPARE(favstate::applyCheck(state, kLink, episodes(11)), CheckResult::Unchanged);
    QVERIFY(!state.value(kLink).flagged);
    // With no flag to clear, opening returns false.
    QVERIFY(!favstate::applyOpening(state, kLink, episodes(11)));
}

void TestFavouritesState::openingUntracked()
{
    favstate::StateMap state;
    // Opening a link with no entry adds none.
    QVERIFY(!favstate::applyOpening(state, kLink, episodes(3)));
    QVERIFY(state.isEmpty());
}

void TestFavouritesState::fileRoundTrip()
{
    QTemporaryDir folder;
    favstate::StateMap state;
    favstate::applyCheck(state, kLink, episodes(10));
    favstate::applyCheck(state, kLink, episodes(11));
    // An entry with no sources at all is stored too and must survive the round trip.
    favstate::applyCheck(state, u"http://api0.example/api.php/provide/vod/?ac=videolist&ids=7"_s, {});
    QVERIFY(favstate::writeState(folder.path(), state).has_value());
    QVERIFY(QFile::exists(folder.filePath(u"favourites-state.json"_s)));
    const Expected<favstate::StateMap> read = favstate::readState(folder.path());
    QVERIFY(read.has_value());
    // The map read back must compare equal to the one written, flags and labels included.
    QCOMPARE(read.value(), state);
}

void TestFavouritesState::missingAndBrokenFiles()
{
    QTemporaryDir folder;
    const Expected<favstate::StateMap> missing = favstate::readState(folder.path());
    // A missing file is not an error: it reads as an empty map.
    QVERIFY(missing.has_value());
    QVERIFY(missing.value().isEmpty());

    // Broken JSON, an array at the top level, and a hits value that is not an object are each
    // refused with a reason.
    for (const QByteArray &broken : {QByteArray("{"), QByteArray("[]"), QByteArray("{\"hits\": 3}")}) {
        QVERIFY(!favstate::fromJson(broken).has_value());
        QVERIFY(!favstate::fromJson(broken).error().reason.isEmpty());
    }
    // Entries of the wrong shape are skipped, the others kept.
    const Expected<favstate::StateMap> partly = favstate::fromJson(
        R"({"hits": {"a": 1, "b": {"sources": [{"count": 3, "last": "3"}], "flagged": true, "new": "3"}}})");
    // Only "b" remains, because "a" maps to a number instead of an entry object.
    QVERIFY(partly.has_value());
    QCOMPARE(partly.value().size(), 1);
    QVERIFY(partly.value().value(u"b"_s).flagged);
}

QTEST_GUILESS_MAIN(TestFavouritesState)
#include "tst_favouritesstate.moc"
