#include "app/desktop/look.h"
#include "app/widgets/picturebox.h"
#include "app/widgets/playentrylist.h"
#include "app/windows/frmabout.h"
#include "app/windows/frmmain.h"
#include "app/windows/proxysettingspage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The caption as drawn: without the marks of access keys.
QString drawnText(QString text)
{
    text.replace(u"&&"_s, u"\u0001"_s);
    text.remove(u'&');
    text.replace(u'\u0001', u'&');
    return text;
}

// Every caption of `root` that does not fit its control, every pair of
// captioned controls that overlap, and every label that its container's edge
// or another control cuts.
QStringList problems(const QWidget *root)
{
    QStringList found;
    QList<const QWidget *> captioned;
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root))
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        QString text;
        QSize room;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            if (label->wordWrap())
                continue;
            text = label->text();
            room = label->contentsRect().size();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            text = drawnText(button->text());
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            room = button->size() - QSize(margin, 0);
            if (button->inherits("QRadioButton") || button->inherits("QCheckBox"))
                room = button->size() - QSize(button->style()->pixelMetric(QStyle::PM_IndicatorWidth), 0);
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        captioned.append(widget);
        // Whole glyphs: the line's leading may lie outside.
        const QSize needed(metrics.horizontalAdvance(text), metrics.tightBoundingRect(text).height());
        if (needed.width() > room.width() || needed.height() > room.height())
            found.append(u"%1: %2x%3 in %4x%5"_s.arg(widget->objectName())
                             .arg(needed.width())
                             .arg(needed.height())
                             .arg(room.width())
                             .arg(room.height()));
    }
    for (qsizetype i = 0; i < captioned.size(); ++i) {
        for (qsizetype j = i + 1; j < captioned.size(); ++j) {
            const QRect a(captioned[i]->mapTo(root, QPoint()), captioned[i]->size());
            const QRect b(captioned[j]->mapTo(root, QPoint()), captioned[j]->size());
            if (a.intersects(b))
                found.append(captioned[i]->objectName() + u" overlaps "_s + captioned[j]->objectName());
        }
    }
    // A label's glyphs are cut where its container ends or where another
    // control of the same container (a list box beneath it, say) lies on it.
    for (const QWidget *widget : captioned) {
        if (!qobject_cast<const QLabel *>(widget) || !widget->parentWidget())
            continue;
        const QWidget *container = widget->parentWidget();
        if (!container->contentsRect().contains(widget->geometry()))
            found.append(widget->objectName() + u" sticks out of "_s + container->objectName());
        for (const QObject *object : container->children()) {
            const auto *sibling = qobject_cast<const QWidget *>(object);
            if (!sibling || captioned.contains(sibling) || sibling->isWindow() || !sibling->isVisibleTo(root))
                continue;
            if (widget->geometry().intersects(sibling->geometry()))
                found.append(widget->objectName() + u" lies on "_s + sibling->objectName());
        }
    }
    return found;
}

// The font the test runs with (see main()), named for file names.
QString shownFont()
{
    return qEnvironmentVariable("MORLAVI_SCALING_FONT").remove(u' ');
}

} // namespace

// The windows in one font at one scale, those of the process (see main()):
// captions whole, nothing overlapping, pictures drawn from their sharp forms.
// With MORLAVI_SCREENSHOTS set to a folder, each window is also saved there as
// the screen shows it, to be looked at.
class TestScaling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void mainWindowPages_data();
    void mainWindowPages();
    void aboutWindow();
    void proxyPage();

private:
    void check(QWidget *window, const QString &name);

    QTemporaryDir m_dir;
    QPointer<FrmMain> m_window;
};

void TestScaling::initTestCase()
{
    // The windows ask for "宋体", which these machines lack: the font system
    // then takes whichever CJK font is installed.
    const QString font = qEnvironmentVariable("MORLAVI_SCALING_FONT");
    QFont::insertSubstitution(u"宋体"_s, font);
    QVERIFY2(QFontInfo(look::songTi(look::kBasePoints)).family() == font, qPrintable(font + u" is not installed"_s));
    QVERIFY(m_dir.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestScaling::cleanup()
{
    delete m_window.data();
    delete FrmAbout::instance();
}

void TestScaling::check(QWidget *window, const QString &name)
{
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (const QString shots = qEnvironmentVariable("MORLAVI_SCREENSHOTS"); !shots.isEmpty()) {
        QTest::qWait(500);
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s);
        const QPixmap screen = window->screen()->grabWindow(0);
        const QString file = u"%1-%2-%3.png"_s.arg(name, shownFont(), scale);
        QVERIFY(screen.save(QDir(shots).filePath(file)));
    }
    const QStringList found = problems(window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u"; "_s)));
}

void TestScaling::mainWindowPages_data()
{
    QTest::addColumn<bool>("detailPage");
    QTest::newRow("search page") << false;
    QTest::newRow("detail page") << true;
}

void TestScaling::mainWindowPages()
{
    QFETCH(bool, detailPage);
    m_window = new FrmMain(m_dir.path());
    if (detailPage) {
        m_window->showDetailPage();
        m_window->list1()->addItems({u"第01集$https://v.example/1.m3u8"_s});
        m_window->list2()->addItems({u"第01集$https://v.example/1.m3u8"_s});
        // As after a page with more entries than are listed.
        m_window->findChild<QLabel *>(u"truncatedLabel"_s)->show();
    }
    m_window->move(40, 40);
    m_window->show();
    check(m_window, detailPage ? u"detail"_s : u"search"_s);

    // The icon has a form drawn at twice the size.
    QVERIFY(m_window->windowIcon().availableSizes().contains(QSize(128, 128)));
    QVERIFY(m_window->windowIcon().availableSizes().contains(QSize(64, 64)));
}

void TestScaling::aboutWindow()
{
    FrmAbout::setDataFolder(u"/home/user/.local/share/Morlavi"_s);
    FrmAbout *about = FrmAbout::showAbout();
    about->move(40, 40);
    check(about, u"about"_s);

    const qreal expected = about->devicePixelRatioF() > 1.0 ? 2.0 : 1.0;
    for (const char *name : {"Image1", "Image2"}) {
        const auto *picture = about->findChild<PictureBox *>(QString::fromLatin1(name));
        QCOMPARE(picture->picture().devicePixelRatio(), expected);
        // Drawn at the size of its frame whatever the form.
        QCOMPARE(picture->contentsRect().size(), QSize(174, 191));
    }
    QCOMPARE(about->findChild<PictureBox *>(u"Image1"_s)->picture().deviceIndependentSize(), QSizeF(174, 191));
}

void TestScaling::proxyPage()
{
    ProxySettingsPage page(ProxySettingsPage::settingsFile(m_dir.path()));
    page.move(40, 40);
    page.show();
    check(&page, u"proxy"_s);
}

// Runs TestScaling once per font and scale, each in a process of its own:
// Qt reads the scale when the application starts, and keeps the fonts it has
// loaded.
class TestFontsAndScales : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windows_data();
    void windows();
};

void TestFontsAndScales::windows_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("scale");
    for (const QString &font : {u"Noto Sans CJK SC"_s, u"WenQuanYi Micro Hei"_s}) {
        for (const QString &scale : {u"1"_s, u"1.5"_s, u"2"_s})
            QTest::addRow("%s at %s", qPrintable(font), qPrintable(scale)) << font << scale;
    }
}

void TestFontsAndScales::windows()
{
    QFETCH(QString, font);
    QFETCH(QString, scale);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"MORLAVI_SCALING_FONT"_s, font);
    environment.insert(u"QT_SCALE_FACTOR"_s, scale);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), QStringList());
    // A limit for a process that hangs, far beyond any run.
    constexpr int kLimitMs = 240'000;
    QVERIFY2(run.waitForStarted(kLimitMs), qPrintable(run.errorString()));
    if (!run.waitForFinished(kLimitMs))
        run.kill();
    const QByteArray output = run.readAll();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("MORLAVI_SCALING_FONT")) {
        if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            qputenv("QT_SCALE_FACTOR", "2");
        QApplication app(argc, argv);
        TestScaling test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication app(argc, argv);
    TestFontsAndScales test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
