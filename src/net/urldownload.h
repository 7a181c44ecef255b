#pragma once

#include "netpolicy.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class TransferClock;

// One download of a whole page by GET, asynchronous from start to end: the
// window keeps running while it connects, waits and reads. It sends the fixed
// agent name and always asks the server (never a cache).
//
// Limits (by default those of a page): silence longer than the silence limit
// ends the download with what arrived; a download that outlasts the total
// limit, or a body larger than the byte cap, is a failure and gives empty
// bytes.
//
// The body is counted out in reads of the chunk size, the way a reader that
// waits for each whole piece takes it; readPlan() gives their sizes and
// readSizes() shows those of the last download.
//
// Results: the bytes received (whatever the status code; empty when nothing
// arrived, the address cannot be fetched or a limit was passed), or exactly
// two zero bytes when the Content-Length of an answer cannot be read as a
// 32-bit number. A download that failed (no connection, a proxy or redirect
// failure, a limit passed) gives empty bytes whatever its headers say.
class UrlDownload : public QObject
{
    Q_OBJECT

public:
    UrlDownload(QNetworkAccessManager *manager, const QString &address, int chunkSize, QObject *parent = nullptr,
                const net::Limits &limits = net::limits(net::Transfer::Page));
    ~UrlDownload() override;

    // Starts the download; `finished` follows later, never from inside start().
    void start();
    // Stops the download; `finished` is not emitted after this.
    void cancel();

    bool isRunning() const { return m_running; }
    const QList<int> &readSizes() const { return m_readSizes; }

    // 1024 when the requested size is smaller, else the requested size.
    static int effectiveChunkSize(int requested);

    // The reads of a body of which `delivered` bytes arrived: whole chunks of
    // effectiveChunkSize(chunkSize), then what is left. A known Content-Length
    // (not -1) bounds the body; bytes past it are never read.
    static QList<int> readPlan(qint64 contentLength, int chunkSize, qint64 delivered);

Q_SIGNALS:
    void finished(const QByteArray &bytes);

private:
    void onReadyRead();
    void onReplyFinished();
    bool readContentLength();
    bool takeAvailable();
    // Ends the download once; a failure gives empty bytes.
    void end(bool failed);

    QNetworkAccessManager *m_manager;
    QString m_address;
    int m_chunkSize;
    net::Limits m_limits;
    QPointer<QNetworkReply> m_reply;
    TransferClock *m_clock;
    QByteArray m_received;
    QList<int> m_readSizes;
    qint64 m_contentLength = -1;
    bool m_lengthChecked = false;
    bool m_badLength = false;
    bool m_running = false;
};

// ---- Waiting form, for tests: waits for one download while the calling
// thread's events keep flowing, and returns its result.
QByteArray GetUrlBytes(const QString &address, int chunkSize);
