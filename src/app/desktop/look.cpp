/*
 * Builds the widgets the windows share (blue labels, non-default buttons, borderless pages, play
 * lists) and reads pictures stored as raw ARGB data from the built-in resources. Labels are fitted
 * to their text either at once or through LateFit. LateFit is a helper object that waits for a
 * window's first paint or a timer, then fits and deletes itself. The icon code registers the
 * resource libraries itself before reading from them.
 */
#include "look.h"

#include "app/widgets/autosizelabel.h"
#include "app/widgets/playentrylist.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

// The resource files live in static libraries: naming them here keeps them
// in the program. (Outside any namespace, as the macro requires.)
static void initLibraryResources()
{
    Q_INIT_RESOURCE(core);
    Q_INIT_RESOURCE(gui);
    Q_INIT_RESOURCE(rawpictures);
}

namespace look {

QFont songTi(qreal points)
{
    QFont font(u"宋体"_s);
    font.setPointSizeF(points);
    return font;
}

namespace {

// Blue goes in the palette's WindowText role. With auto-fill off, the label paints no background
// of its own and the parent shows through.
template <typename Label> Label *paintBlue(Label *label, const char *name)
{
    label->setObjectName(QString::fromLatin1(name));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

AutoSizeLabel *blueLabel(const char *name, const QString &text, QWidget *parent)
{
    return paintBlue(new AutoSizeLabel(text, parent), name);
}

QLabel *fixedBlueLabel(const char *name, const QString &text, QWidget *parent)
{
    return paintBlue(new QLabel(text, parent), name);
}

void fitLabels(QWidget *root)
{
    for (AutoSizeLabel *label : root->findChildren<AutoSizeLabel *>())
        label->adjustSize();
}

namespace {

// Fits the labels under one root, once, after the window's first paint.
class LateFit : public QObject
{
public:
    // It is parented to the window, so it goes with the window should neither the paint nor the
    // timer ever call fit.
    LateFit(QWidget *root, QWidget *window) : QObject(window), m_root(root) { window->installEventFilter(this); }

    void fit()
    {
        // m_root is a QPointer, so a root deleted in the meantime is skipped rather than touched.
        if (m_root)
            fitLabels(m_root);
        // Deletion is left to the event loop because fit itself runs from the timer or a queued
        // call on this very object.
        deleteLater();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The filter is removed at the first paint, so later paints pass straight through to
            // the window.
            watched->removeEventFilter(this);
            // From the next turn of the event loop: the paint ends first.
            QMetaObject::invokeMethod(this, &LateFit::fit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_root;
};

} // namespace

void fitLabelsAfterFirstPaint(QWidget *root, QWidget *window, int latestMs)
{
    auto *fit = new LateFit(root, window);
    // The timer's context is the helper, so once the helper has deleted itself the timer no longer
    // fires.
    QTimer::singleShot(latestMs, fit, &LateFit::fit);
}

QImage rawPicture(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Eight header bytes hold the width and then the height, each a little-endian 32-bit number.
    if (bytes.size() < 8)
        return {};
    const quint32 width = qFromLittleEndian<quint32>(bytes.constData());
    const quint32 height = qFromLittleEndian<quint32>(bytes.constData() + 4);
    constexpr quint32 kLargest = 4096;
    // The size must match exactly: a 2×3 picture needs 8 + 2·3·4 = 32 bytes. The 4096 limit keeps
    // width·height·4 small and the int conversions below exact.
    if (width == 0 || height == 0 || width > kLargest || height > kLargest
        || bytes.size() != 8 + qsizetype(width) * height * 4)
        return {};
    QImage picture(int(width), int(height), QImage::Format_ARGB32);
    const char *pixel = bytes.constData() + 8;
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x, pixel += 4)
            line[x] = qFromLittleEndian<quint32>(pixel);
    }
    return picture;
}

AutoSizeLabel *largeBlueLabel(const char *name, const QString &text, QWidget *parent)
{
    AutoSizeLabel *label = blueLabel(name, text, parent);
    label->setFont(songTi(kLargePoints));
    return label;
}

AutoSizeLabel *smallBlueLabel(const char *name, const QString &text, QWidget *parent)
{
    AutoSizeLabel *label = blueLabel(name, text, parent);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    return label;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

void centreOnScreen(QWidget *window)
{
    // A window not yet on a screen uses the primary one. With no screen at all, it stays where it
    // is.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->availableGeometry().center() - QPoint(window->width() / 2, window->height() / 2));
}

QFrame *page(const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

PlayList *playEntryList(const char *name, QWidget *parent)
{
    auto *list = new PlayList(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

QIcon programIcon()
{
    // Resources are registered here too, so the icon reads even when initResources has not run.
    initLibraryResources();
    QIcon icon(QPixmap::fromImage(rawPicture(u":/images/morlavi.argb32"_s)));
    QPixmap sharp = QPixmap::fromImage(rawPicture(u":/images/morlavi@2x.argb32"_s));
    // Marked with device pixel ratio 2, the second picture lets the icon choose it on high-density
    // screens.
    sharp.setDevicePixelRatio(2.0);
    icon.addPixmap(sharp);
    return icon;
}

void initResources()
{
    initLibraryResources();
}

} // namespace look
