#pragma once

#include <QFrame>
#include <QImage>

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

    // A single-line border around the picture.
    void setSingleBorder(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
