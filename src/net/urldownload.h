#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// True while a byte array has been given no bytes yet.
inline bool IsArrayEmpty(const QByteArray &bytes)
{
    return bytes.isEmpty();
}

// Adds the bytes of `source` at the end of `target`.
inline void AppendBytes(QByteArray &target, const QByteArray &source)
{
    target.append(source);
}

// One download of a whole page by GET, asynchronous from start to end: the
// window keeps running while it connects, waits and reads. It sends the fixed
// agent name, always asks the server (never a cache), follows the system
// proxy, and ends with what arrived after 30 seconds without any data.
//
// The body is taken in reads of the chunk size, as a blocking reader would:
// a read happens once the wanted number of bytes has arrived, or when the
// body has ended and fewer are left. With a known Content-Length the last
// read asks for exactly the rest; without one, a read that delivers fewer
// bytes than wanted makes that the chunk size for every later read, and a
// read that delivers nothing ends the body. `readSizes()` shows the reads.
//
// Results: the bytes received (whatever the status code; empty when nothing
// arrived or the address cannot be fetched), or exactly two zero bytes when
// the Content-Length cannot be read as a 32-bit number.
class UrlDownload : public QObject
{
    Q_OBJECT

public:
    UrlDownload(QNetworkAccessManager *manager, const QString &address, int chunkSize,
                QObject *parent = nullptr);
    ~UrlDownload() override;

    // Starts the download; `finished` follows later, never from inside start().
    void start();
    // Stops the download; `finished` is not emitted after this.
    void cancel();

    bool isRunning() const { return m_running; }
    const QList<int> &readSizes() const { return m_readSizes; }

    // 1024 when the requested size is smaller, else the requested size.
    static int effectiveChunkSize(int requested);

Q_SIGNALS:
    void finished(const QByteArray &bytes);

private:
    void onReadyRead();
    void onReplyFinished();
    void onSilence();
    void finish();
    bool readContentLength();
    void readAvailable(bool bodyEnded);

    QNetworkAccessManager *m_manager;
    QString m_address;
    int m_chunkSize;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_silence;
    QByteArray m_result;
    QList<int> m_readSizes;
    qint64 m_contentLength = -1;
    qint64 m_chunksLeft = 0;
    bool m_lengthKnownChecked = false;
    bool m_bodyDone = false;
    bool m_running = false;
    bool m_failed = false;
};

// The straight-line form: waits for the download while the window's events
// keep flowing, and returns its result.
QByteArray GetUrlBytes(const QString &address, int chunkSize);
