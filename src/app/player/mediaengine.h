#pragma once

#include <QString>

#include <functional>

class QImage;
class QWidget;

// What the player window asks of the engine that decodes and draws a stream.
// The engine lives in a module of its own (libmpv and OpenGL), loaded at the
// first play so that a program that never plays never loads either; see
// MediaEngineLoader. The interface is plain C++ so that the module needs
// nothing of this library but this header.
//
// Every call and every event happens on the window's thread.
class MediaEngine
{
public:
    struct Event
    {
        enum class Kind {
            Loading,   // an address is being opened
            Loaded,    // its container is open: duration and tracks are known
            Frame,     // the first picture of the address is ready
            Position,  // value: seconds from the start
            Duration,  // value: seconds, 0 while unknown
            Paused,    // flag
            Buffering, // flag: waiting for the network
            Ended,     // the address played to its end
            Failed,    // text: why it cannot be played
        };
        Kind kind = Kind::Loading;
        double value = 0;
        bool flag = false;
        QString text;
    };
    using Listener = std::function<void(const Event &)>;

    virtual ~MediaEngine() = default;

    // The picture. It belongs to the engine: deleting the engine deletes it.
    virtual QWidget *view() = 0;
    virtual void setListener(Listener listener) = 0;

    // Opens `address` and starts at `start` seconds. `httpProxy` is
    // "http://host:port", or empty for a direct connection.
    virtual void open(const QString &address, double start, const QString &httpProxy) = 0;
    virtual void stop() = 0;
    virtual void setPaused(bool paused) = 0;
    virtual void seek(double seconds) = 0; // to this position
    virtual void setVolume(int percent) = 0;
    virtual void setSpeed(double factor) = 0;
    // The picture as drawn last (null when nothing was drawn).
    virtual QImage grabPicture() = 0;
};

namespace mediaengine {

// The module's entry points, resolved by name.
inline constexpr char kVersionSymbol[] = "morlavi_media_engine_version";
inline constexpr char kCreateSymbol[] = "morlavi_create_media_engine";
// Raised whenever this interface changes, so that an older module is refused.
inline constexpr int kInterfaceVersion = 1;

using VersionFunction = int (*)();
// Makes the engine with its picture inside `parent`; on failure returns
// nullptr and puts a reason for the user in `error`.
using CreateFunction = MediaEngine *(*)(QWidget *parent, QString *error);

} // namespace mediaengine
