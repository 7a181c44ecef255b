/*
 * Plays a GIF held in memory. ReadGif2 reads and vets the file, then a QMovie decodes it from a
 * QBuffer over m_bytes, and each updated frame triggers a repaint. paintEvent draws the current
 * frame at its own size, fitted and centred with its aspect kept, or stretched over the widget, on
 * the back colour unless transparent. Playback is paused while the widget is hidden unless it is
 * synchronized. Left-button clicks and double clicks are sent out as signals.
 */
#include "anigif.h"

#include "picturefile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

AniGif::AniGif(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, !m_transparent);
}

AniGif::~AniGif()
{
    // The movie reads from the buffer: it goes first.
    m_movie.reset();
    m_buffer.reset();
}

// Returns nullptr when the Qt build has no GIF reader.
AniGif *AniGif::create(QWidget *parent)
{
    if (!QMovie::supportedFormats().contains("gif"))
        return nullptr;
    return new AniGif(parent);
}

void AniGif::setSynchronized(bool on)
{
    m_synchronized = on;
    applyPause();
}

void AniGif::setStretch(StretchMode mode)
{
    m_stretch = mode;
    update();
}

void AniGif::setTransparent(bool on)
{
    m_transparent = on;
    setAttribute(Qt::WA_OpaquePaintEvent, !on);
    update();
}

void AniGif::setBackColor(const QColor &colour)
{
    m_backColor = colour;
    update();
}

// Nothing of the current movie is touched until the new bytes pass every check, so a failure
// leaves the old picture playing.
Expected<void> AniGif::ReadGif2(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{u"无法打开图片 "_s + path + u": "_s + file.errorString()};
    if (file.size() > pictures::kMaxFileBytes)
        return Failure{u"图片文件太大: "_s + path};
    // Reads one byte past the limit, so a file that grew after the size check is still caught as
    // too big.
    QByteArray bytes = file.read(pictures::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Failure{u"无法读取图片 "_s + path + u": "_s + file.errorString()};
    if (bytes.size() > pictures::kMaxFileBytes)
        return Failure{u"图片文件太大: "_s + path};

    // The first frame must decode within the limits; later damage only ends
    // the animation early.
    {
        QBuffer probe(&bytes);
        probe.open(QIODevice::ReadOnly);
        QImageReader reader(&probe, "gif");
        reader.setDecideFormatFromContent(false);
        if (!pictures::isAllowedSize(reader.size()))
            return Failure{u"不是可用的 GIF 图片: "_s + path};
        const QImage first = reader.read();
        if (first.isNull() || !pictures::isAllowedSize(first.size()))
            return Failure{u"不是可用的 GIF 图片: "_s + path};
    }

    // The movie goes before the buffer, and the buffer before m_bytes is replaced, since each one
    // reads from the next.
    m_movie.reset();
    m_buffer.reset();
    m_bytes = std::move(bytes);
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_movie = std::make_unique<QMovie>(m_buffer.get(), QByteArray("gif"));
    m_movie->setCacheMode(QMovie::CacheNone);
    connect(m_movie.get(), &QMovie::updated, this, [this] { update(); });
    connect(m_movie.get(), &QMovie::frameChanged, this, &AniGif::frameChanged);
    m_movie->start();
    applyPause();
    update();
    return {};
}

int AniGif::frameCount() const
{
    return m_movie ? m_movie->frameCount() : 0;
}

int AniGif::currentFrameNumber() const
{
    return m_movie ? m_movie->currentFrameNumber() : -1;
}

bool AniGif::isAnimating() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

QImage AniGif::currentFrame() const
{
    return m_movie ? m_movie->currentImage() : QImage();
}

void AniGif::applyPause()
{
    if (!m_movie || m_movie->state() == QMovie::NotRunning)
        return;
    // Pauses only when the widget is hidden and not synchronized. A movie that is not running is
    // left alone.
    m_movie->setPaused(!m_synchronized && !isVisible());
}

void AniGif::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), m_backColor);
    const QImage frame = currentFrame();
    if (frame.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (m_stretch) {
    case StretchMode::OwnSize:
        painter.drawImage(QPoint(0, 0), frame);
        break;
    case StretchMode::Fit: {
        // For example, a 200x100 frame in a 300x300 widget is drawn at 300x150, 75 pixels down
        // from the top.
        QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(rect().center());
        painter.drawImage(target, frame);
        break;
    }
    case StretchMode::Fill:
        painter.drawImage(rect(), frame);
        break;
    }
}

void AniGif::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void AniGif::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // clicked is sent only when the release happens inside the widget.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void AniGif::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void AniGif::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyPause();
}

void AniGif::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    applyPause();
}
