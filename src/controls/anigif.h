#pragma once

#include "text/expected.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

class QBuffer;
class QMovie;

// A small view that shows a GIF file animated.
//
// Settings:
// - Synchronized: when true, the animation keeps its clock running while the
//   view is hidden, so that it stays in step with what is shown elsewhere;
//   when false (the default) it pauses while hidden and goes on when shown.
// - Stretch: how the picture fills the view (see StretchMode).
// - Transparent: when true, the view paints no background, so the parent
//   shows through where the picture does not cover it or is transparent;
//   when false, BackColor fills the view first.
// - BackColor: the background when not transparent.
//
// The view reports a click of the left mouse button with clicked() and a
// double click with doubleClicked().
class AniGif : public QWidget
{
    Q_OBJECT

public:
    enum class StretchMode {
        OwnSize = 0, // at its own size in the top left corner
        Fill = 1,    // stretched to the whole view
        Fit = 2,     // fitted into the view keeping its proportions, centred
    };
    Q_ENUM(StretchMode)

    explicit AniGif(QWidget *parent = nullptr);
    ~AniGif() override;

    // A new view, or nullptr when the GIF support of Qt is not available.
    static AniGif *create(QWidget *parent);

    bool Synchronized() const { return m_synchronized; }
    void setSynchronized(bool on);
    StretchMode Stretch() const { return m_stretch; }
    void setStretch(StretchMode mode);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor &colour);

    // Loads the GIF file at `path` and starts its animation. The file is read
    // whole (at most pictures::kMaxFileBytes) and may be removed afterwards.
    // On failure (unreadable, not a GIF, damaged before its first frame,
    // larger than pictures::kMaxSide) the view keeps what it showed.
    Expected<void> ReadGif2(const QString &path);

    bool hasPicture() const { return m_movie != nullptr; }
    int frameCount() const;
    int currentFrameNumber() const;
    bool isAnimating() const;
    QImage currentFrame() const;

Q_SIGNALS:
    void clicked();
    void doubleClicked();
    // The animation has moved on to frame `frameNumber`.
    void frameChanged(int frameNumber);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyPause();

    bool m_synchronized = false;
    StretchMode m_stretch = StretchMode::OwnSize;
    bool m_transparent = false;
    QColor m_backColor = Qt::white;
    // The movie reads its frames from the buffer, which holds the file's bytes.
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QMovie> m_movie;
};
