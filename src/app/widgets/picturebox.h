#pragma once

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QPixmap>

// A picture control: shows its picture stretched to the area inside its
// border, or nothing.
class PictureBox : public QFrame
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    // A null image shows no picture.
    void setPicture(const QImage &picture);
    void clearPicture() { setPicture(QImage()); }
    const QImage &picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    // Decodes `bytes` (decodePicture) off the window's thread and shows the
    // picture once it is ready, or no picture when they hold none. A later
    // setPicture() or showPictureBytes() replaces a decode still running.
    void showPictureBytes(const QByteArray &bytes);

    // A single-line border around the picture.
    void setSingleBorder(bool on);

Q_SIGNALS:
    // A decode of showPictureBytes() has ended and its outcome is shown.
    void pictureDecoded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    // The picture scaled to the area it was last drawn in, so a repaint
    // does not scale it again.
    QPixmap m_scaled;
    quint64 m_decodeRun = 0; // the decode whose picture is wanted
};
