#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace net {
class Fetch;
struct FetchResult;
} // namespace net

// Fetches the bytes of a poster picture from the web, asynchronously.
//
// The address comes from a web page, so it is only ever fetched as an http
// or https address with a host; anything else (empty, relative, a local path,
// "file:" and other schemes) gives empty bytes on the next turn of the event
// loop, and no file is ever opened. A fetch always asks the server (never a
// cache), follows the system proxy and redirects only between http and https.
// It gives empty bytes, meaning no picture, when the answer is not a success,
// the body is cut short, or a picture limit is passed (net::Transfer::Picture:
// silence, total time, byte cap).
//
// `fetched` follows once per fetch. A newer fetch() or cancel() supersedes the
// older one, which then never emits. Safe to destroy at any time.
class PosterFetch : public QObject
{
    Q_OBJECT

public:
    explicit PosterFetch(QObject *parent = nullptr);
    ~PosterFetch() override;

    void fetch(const QString &address);
    void cancel();

Q_SIGNALS:
    void fetched(const QString &address, const QByteArray &bytes);

private:
    void onFinished(const net::FetchResult &result);

    net::Fetch *m_fetch = nullptr; // the fetch running, if any
    QString m_address;
};
