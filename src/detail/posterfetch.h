#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches the bytes of a poster picture from the web, asynchronously.
//
// The address comes from a web page, so it is only ever fetched as an http
// or https address with a host; anything else (empty, relative, a local path,
// "file:" and other schemes) gives empty bytes on the next turn of the event
// loop, and no file is ever opened. A fetch always asks the server (never a
// cache), follows the system proxy and redirects only between http and https.
// It gives empty bytes, meaning no picture, when the answer is not a success,
// the body is cut short, more than kMaxBytes arrive, or the whole fetch takes
// longer than the time limit (net::timeLimitMs()).
//
// `fetched` follows once per fetch. A newer fetch() or cancel() supersedes the
// older one, which then never emits. Safe to destroy at any time.
class PosterFetch : public QObject
{
    Q_OBJECT

public:
    // Twenty megabytes: no poster is larger.
    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;

    explicit PosterFetch(QObject *parent = nullptr);
    ~PosterFetch() override;

    void fetch(const QString &address);
    void cancel();

Q_SIGNALS:
    void fetched(const QString &address, const QByteArray &bytes);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void finish(const QByteArray &bytes);
    void dropReply();

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QString m_address;
    QByteArray m_body;
    quint64 m_fetch = 0; // counts fetches; answers of older ones are dropped
    bool m_running = false;
};
