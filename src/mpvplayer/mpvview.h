#pragma once

#include "app/player/mediaengine.h"

#include <QOpenGLWidget>
#include <QString>

struct mpv_handle;
struct mpv_render_context;

// The engine of the built-in player: libmpv decodes, and its render API draws
// each picture into this widget's OpenGL frame buffer. mpv calls back on its
// own threads; those calls only post to this object, whose events are then
// read on the window's thread.
class MpvView : public QOpenGLWidget, public MediaEngine
{
    Q_OBJECT

public:
    // Check ok() after making it: false when mpv could not be set up, and
    // then error() says why.
    explicit MpvView(QWidget *parent);
    ~MpvView() override;

    bool ok() const { return m_mpv != nullptr; }
    const QString &error() const { return m_error; }

    QWidget *view() override { return this; }
    void setListener(Listener listener) override { m_listener = std::move(listener); }
    void open(const QString &address, double start, const QString &httpProxy) override;
    void stop() override;
    void setPaused(bool paused) override;
    void seek(double seconds) override;
    void setVolume(int percent) override;
    void setSpeed(double factor) override;
    QImage grabPicture() override;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    using Kind = Event::Kind;

    void readEvents();
    void startPending();
    void onRenderUpdate();
    void freeRenderContext();
    void emitEvent(Kind kind, double value = 0, bool flag = false, const QString &text = {});
    void command(std::initializer_list<QByteArray> arguments, quint64 replyId = 0);
    void setOption(const char *name, const QByteArray &value);

    mpv_handle *m_mpv = nullptr;
    mpv_render_context *m_render = nullptr;
    Listener m_listener;
    QString m_error;
    QString m_lastLogError; // the last error mpv logged for the current address
    qint64 m_entryId = -1;  // mpv's number for the address opened last
    bool m_started = false; // that address is being read
    bool m_frameSeen = false;
    bool m_active = false; // an address is open and not yet ended or failed
    // An address asked for before the picture could be drawn: mpv opens it
    // once the OpenGL context is there, or it would play without a picture.
    bool m_pending = false;
    // mpv may run an asynchronous command after a later synchronous one: an
    // address is opened only once every "stop" sent before it has been run,
    // or that stop would end it.
    int m_stopsInFlight = 0;
    QString m_pendingAddress;
    double m_pendingStart = 0;
    QString m_pendingProxy;
};
