/*
 * Draws one image stretched over the content area, caching the scaled pixmap between repaints.
 * showPictureBytes() decodes on a QtConcurrent worker watched by a QFutureWatcher. Every
 * setPicture() and every decode start bumps m_decodeRun, and a finished decode is shown only if
 * its run is still current, so the latest request wins.
 */
#include "picturebox.h"

#include "picturedecoder.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

PictureBox::PictureBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void PictureBox::setPicture(const QImage &picture)
{
    // Bumping the run here makes any decode still running discard its result.
    ++m_decodeRun;
    m_picture = picture;
    m_scaled = QPixmap();
    update();
}

void PictureBox::showPictureBytes(const QByteArray &bytes)
{
    const quint64 run = ++m_decodeRun;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        if (run != m_decodeRun)
            return; // a newer picture came meanwhile
        QImage picture;
        // An exception that result() rethrows from the worker shows as no picture.
        try {
            picture = watcher->result();
        } catch (...) {
            picture = QImage();
        }
        setPicture(picture);
        Q_EMIT pictureDecoded();
    });
    watcher->setFuture(QtConcurrent::run(decodePicture, bytes));
}

void PictureBox::setSingleBorder(bool on)
{
    setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_picture.isNull())
        return;
    const QRect area = contentsRect();
    // Scales to device pixels for a sharp picture on high-DPI screens, and only when that pixel
    // size changes: a 200x100 area at ratio 1.5 gives a 300x150 pixmap.
    const QSize pixels = area.size() * devicePixelRatioF();
    if (m_scaled.isNull() || m_scaled.size() != pixels) {
        m_scaled = QPixmap::fromImage(m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter painter(this);
    painter.drawPixmap(area.topLeft(), m_scaled);
}
