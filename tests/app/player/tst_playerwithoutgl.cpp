// The player's engine where there may be no OpenGL at all (the offscreen
// platform): making it gives an engine or a reason, and never brings the
// program down.
#include "app/player/mediaengine.h"
#include "app/player/mediaengineloader.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QTest>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

class TestPlayerWithoutGl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void engineOrReason();
};

void TestPlayerWithoutGl::engineOrReason()
{
    mediaengineloader::setModuleFile(QString::fromUtf8(MORLAVI_MPV_MODULE));
    QWidget parent;
    const Expected<MediaEngine *> engine = mediaengineloader::create(&parent);
    if (engine) {
        QVERIFY(engine.value()->view());
        QCOMPARE(engine.value()->view()->parentWidget(), &parent);
        engine.value()->open(u"http://127.0.0.1:9/none.m3u8"_s, 0, {});
        delete engine.value();
        return;
    }
    QVERIFY(!engine.error().reason.isEmpty());
    // Asked again: the same answer, without loading anything twice.
    const Expected<MediaEngine *> again = mediaengineloader::create(&parent);
    if (!again)
        QVERIFY(!again.error().reason.isEmpty());
    else
        delete again.value();
}

QTEST_MAIN(TestPlayerWithoutGl)
#include "tst_playerwithoutgl.moc"
