#pragma once

#include "net/netpolicy.h"

#include <QObject>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace net {
class Fetch;
struct FetchResult;
} // namespace net

// Fetches one picture at a time into a temporary file, in the background.
// It always asks the server (never a cache), fetches only http and https
// addresses, and keeps to the picture limits (net::Transfer::Picture). A
// passed limit, an error status or a broken connection is a failure.
class PictureDownload : public QObject
{
    Q_OBJECT

public:
    explicit PictureDownload(const QString &name, QObject *parent = nullptr);
    ~PictureDownload() override;

    const QString &name() const { return m_name; }

    // Cancels the running download, if any, and starts fetching `address`.
    // `finished` follows later, never from inside start().
    void start(const QString &address);
    // Stops the running download; it reports nothing.
    void cancel();
    bool isRunning() const { return m_running; }

    // After finished(true): the downloaded file, closed, removed when the
    // returned object goes. Empty at any other time.
    std::unique_ptr<QTemporaryFile> takeFile() { return std::move(m_done); }

Q_SIGNALS:
    void finished(bool ok);

private:
    void onFinished(const net::FetchResult &result);
    void end(bool ok);

    QString m_name;
    net::Fetch *m_fetch = nullptr;          // the download running, if any
    std::unique_ptr<QTemporaryFile> m_file; // being written
    std::unique_ptr<QTemporaryFile> m_done; // the last complete download
    quint64 m_run = 0;                      // tells a deferred answer of an older run from the current one
    bool m_running = false;
};
