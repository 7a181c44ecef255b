#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class TransferClock;

// What the origin gave for one playlist.
struct PlaylistAnswer
{
    bool answered = false; // a whole body with a success status arrived
    QByteArray body;
    QUrl address;           // where the body came from, after redirects
    QByteArray contentType; // as the origin named it
    QString failure;        // why not, when not answered
};

// One playlist fetched from its origin by GET, asynchronously, within the
// limits of net::Transfer::Playlist (the time and size caps) and with the
// fixed agent and the proxy setting of the manager it is given. `finished`
// comes once, never from inside start(); nothing comes after cancel().
class PlaylistFetch : public QObject
{
    Q_OBJECT

public:
    PlaylistFetch(QNetworkAccessManager *manager, const QUrl &address, QObject *parent = nullptr);
    ~PlaylistFetch() override;

    void start();
    void cancel();

Q_SIGNALS:
    void finished(const PlaylistAnswer &answer);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &reason);

    QNetworkAccessManager *m_manager;
    QUrl m_address;
    QPointer<QNetworkReply> m_reply;
    TransferClock *m_clock;
    QByteArray m_body;
    bool m_done = false;
};
