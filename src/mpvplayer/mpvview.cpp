#include "mpvview.h"

#include <QImage>
#include <QOpenGLContext>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <clocale>

using namespace Qt::Literals::StringLiterals;

namespace {

enum Observed : quint64 { kTimePos = 1, kDuration, kPause, kPausedForCache };
// The reply of a "stop" command.
constexpr quint64 kStopReply = 100;

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

} // namespace

MpvView::MpvView(QWidget *parent) : QOpenGLWidget(parent)
{
    setObjectName(u"mpvPicture"_s);
    // mpv reads and writes numbers in the C locale only and refuses to start
    // in any other.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv) {
        m_error = u"mpv 无法初始化"_s;
        return;
    }
    setOption("vo", "libmpv");
    setOption("hwdec", "no");
    setOption("config", "no");
    setOption("load-scripts", "no");
    setOption("ytdl", "no");
    setOption("osc", "no");
    setOption("input-default-bindings", "no");
    setOption("input-vo-keyboard", "no");
    setOption("terminal", "no");
    setOption("idle", "yes");
    setOption("keep-open", "no");
    setOption("audio-fallback-to-null", "yes");
    setOption("network-timeout", "30");
    // mpv would otherwise hand over each frame ahead of its time and keep
    // mpv_render_context_render() waiting for it, on the window's thread:
    // with no offset the frame comes when it is due and is drawn at once.
    setOption("video-timing-offset", "0");
    mpv_request_log_messages(m_mpv, "warn");
    if (mpv_initialize(m_mpv) < 0) {
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        m_error = u"mpv 无法初始化"_s;
        return;
    }
    mpv_observe_property(m_mpv, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(m_mpv, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    // Called on mpv's threads: only post to the window's thread.
    mpv_set_wakeup_callback(
        m_mpv,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvView *>(self), &MpvView::readEvents, Qt::QueuedConnection);
        },
        this);
}

MpvView::~MpvView()
{
    // QOpenGLWidget destroys the context after this destructor: its farewell
    // must not reach a half-destroyed MpvView.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    if (m_mpv)
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
    if (m_render) {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    }
    if (m_mpv)
        mpv_terminate_destroy(m_mpv);
}

void MpvView::setOption(const char *name, const QByteArray &value)
{
    mpv_set_option_string(m_mpv, name, value.constData());
}

void MpvView::command(std::initializer_list<QByteArray> arguments, quint64 replyId)
{
    if (!m_mpv)
        return;
    std::vector<const char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);
    if (mpv_command_async(m_mpv, replyId, argv.data()) >= 0 && replyId == kStopReply)
        ++m_stopsInFlight;
}

void MpvView::emitEvent(Kind kind, double value, bool flag, const QString &text)
{
    if (m_listener)
        m_listener(Event{kind, value, flag, text});
}

// ---- Drawing

void MpvView::initializeGL()
{
    if (!m_mpv || m_render)
        return;
    mpv_opengl_init_params glInit{&procAddress, nullptr};
    int advancedControl = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
        m_render = nullptr;
        m_active = false;
        emitEvent(Kind::Failed, 0, false, u"无法用 OpenGL 绘制画面"_s);
        return;
    }
    mpv_render_context_set_update_callback(
        m_render,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvView *>(self), &MpvView::onRenderUpdate, Qt::QueuedConnection);
        },
        this);
    // The context goes with the window it was made for; mpv's drawing state
    // must go before it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    });
    startPending();
}

void MpvView::freeRenderContext()
{
    if (!m_render)
        return;
    mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    mpv_render_context_free(m_render);
    m_render = nullptr;
}

void MpvView::paintGL()
{
    if (!m_render)
        return;
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), qRound(width() * ratio), qRound(height() * ratio),
                       0};
    int flipY = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(m_render, params);
}

void MpvView::onRenderUpdate()
{
    if (!m_render)
        return;
    if (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME) {
        update();
        if (m_active && !m_frameSeen) {
            m_frameSeen = true;
            emitEvent(Kind::Frame);
        }
    }
}

QImage MpvView::grabPicture()
{
    if (!m_render)
        return {};
    return grabFramebuffer();
}

// ---- Playing

void MpvView::open(const QString &address, double start, const QString &httpProxy)
{
    if (!m_mpv)
        return;
    m_pending = true;
    m_pendingAddress = address;
    m_pendingStart = start;
    m_pendingProxy = httpProxy;
    m_active = true;
    m_frameSeen = false;
    emitEvent(Kind::Loading);
    if (m_render)
        startPending();
}

void MpvView::startPending()
{
    if (!m_pending || m_stopsInFlight > 0)
        return;
    m_pending = false;
    m_lastLogError.clear();
    if (m_pendingProxy == u"env"_s) {
        // The environment's proxy (http_proxy, no_proxy), as the system's
        // proxy setting means.
        mpv_set_property_string(m_mpv, "http-proxy", "");
        mpv_set_property_string(m_mpv, "stream-lavf-o", "");
    } else {
        mpv_set_property_string(m_mpv, "http-proxy", m_pendingProxy.toUtf8().constData());
        // An empty proxy for the network layer keeps it from falling back to
        // the environment's.
        mpv_set_property_string(m_mpv, "stream-lavf-o", m_pendingProxy.isEmpty() ? "http_proxy=" : "");
    }
    const QByteArray start =
        m_pendingStart > 0 ? QByteArray("+") + QByteArray::number(m_pendingStart, 'f', 3) : QByteArray("none");
    mpv_set_property_string(m_mpv, "start", start.constData());
    mpv_set_property_string(m_mpv, "pause", "no");
    // Only the events of the entry made here count: those of an address
    // asked for before may still be on their way.
    const QByteArray address = m_pendingAddress.toUtf8();
    const char *argv[] = {"loadfile", address.constData(), "replace", nullptr};
    mpv_node result;
    m_entryId = -1;
    if (mpv_command_ret(m_mpv, argv, &result) < 0) {
        m_active = false;
        emitEvent(Kind::Failed, 0, false, u"mpv 无法打开这个地址"_s);
        return;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                && result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_entryId = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
}

void MpvView::stop()
{
    m_pending = false;
    m_active = false;
    command({"stop"}, kStopReply);
}

void MpvView::setPaused(bool paused)
{
    if (m_mpv)
        mpv_set_property_string(m_mpv, "pause", paused ? "yes" : "no");
}

void MpvView::seek(double seconds)
{
    command({"seek", QByteArray::number(qMax(0.0, seconds), 'f', 3), "absolute"});
}

void MpvView::setVolume(int percent)
{
    if (!m_mpv)
        return;
    double volume = qBound(0, percent, 100);
    mpv_set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &volume);
}

void MpvView::setSpeed(double factor)
{
    if (!m_mpv)
        return;
    double speed = qBound(0.25, factor, 4.0);
    mpv_set_property(m_mpv, "speed", MPV_FORMAT_DOUBLE, &speed);
}

// ---- mpv's events

void MpvView::readEvents()
{
    bool failed = false;
    QString failure;
    while (m_mpv) {
        const mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_LOG_MESSAGE: {
            const auto *message = static_cast<const mpv_event_log_message *>(event->data);
            const QString text = QString::fromUtf8(message->text).trimmed();
            // The network and the demuxers say why an address failed
            // ("HTTP error 404", "Connection refused"); the audio output's
            // complaints are no reason.
            if (QByteArray(message->prefix).startsWith("ffmpeg")
                && (text.contains(u"error"_s, Qt::CaseInsensitive) || text.contains(u"fail"_s, Qt::CaseInsensitive)))
                m_lastLogError = text;
            break;
        }
        case MPV_EVENT_COMMAND_REPLY:
            if (event->reply_userdata == kStopReply && m_stopsInFlight > 0 && --m_stopsInFlight == 0 && m_render)
                startPending();
            break;
        case MPV_EVENT_START_FILE:
            m_started = static_cast<const mpv_event_start_file *>(event->data)->playlist_entry_id == m_entryId;
            break;
        case MPV_EVENT_FILE_LOADED:
            if (m_started)
                emitEvent(Kind::Loaded);
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<const mpv_event_end_file *>(event->data);
            if (end->playlist_entry_id != m_entryId || !m_active)
                break; // an address asked for before
            m_started = false;
            if (end->reason == MPV_END_FILE_REASON_EOF) {
                m_active = false;
                emitEvent(Kind::Ended);
            } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
                // mpv hands out its log after its other events: the reason
                // may still be on its way, so say it once all are read.
                m_active = false;
                failure = QString::fromUtf8(mpv_error_string(end->error));
                failed = true;
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<const mpv_event_property *>(event->data);
            const bool isDouble = property->format == MPV_FORMAT_DOUBLE;
            const bool isFlag = property->format == MPV_FORMAT_FLAG;
            switch (event->reply_userdata) {
            case kTimePos:
                if (isDouble)
                    emitEvent(Kind::Position, *static_cast<const double *>(property->data));
                break;
            case kDuration:
                emitEvent(Kind::Duration, isDouble ? *static_cast<const double *>(property->data) : 0.0);
                break;
            case kPause:
                if (isFlag)
                    emitEvent(Kind::Paused, 0, *static_cast<const int *>(property->data) != 0);
                break;
            case kPausedForCache:
                if (isFlag)
                    emitEvent(Kind::Buffering, 0, *static_cast<const int *>(property->data) != 0);
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    if (failed)
        emitEvent(Kind::Failed, 0, false, m_lastLogError.isEmpty() ? failure : m_lastLogError);
}

// ---- The module's entry points

extern "C" Q_DECL_EXPORT int morlavi_media_engine_version()
{
    return mediaengine::kInterfaceVersion;
}

extern "C" Q_DECL_EXPORT MediaEngine *morlavi_create_media_engine(QWidget *parent, QString *error)
{
    // Without a working OpenGL there is nothing to draw with; the widget
    // would only stay black, so say so before making it.
    QOpenGLContext probe;
    if (!probe.create()) {
        if (error)
            *error = u"无法使用 OpenGL"_s;
        return nullptr;
    }
    auto *view = new MpvView(parent);
    if (!view->ok()) {
        if (error)
            *error = view->error();
        delete view;
        return nullptr;
    }
    return view;
}
