#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One request of the request object, running on its own. It ends with
// `finished` exactly once unless it is cancelled first.
class PgRequest : public QObject
{
    Q_OBJECT

public:
    ~PgRequest() override;
    void cancel();

Q_SIGNALS:
    // `complete` is false when no whole answer arrived in time (or at all);
    // `body` is then empty. `headersRead` tells whether `headers` holds the
    // answer's header block ("Name: value" lines ended by CR LF).
    void finished(const QByteArray &body, bool complete, const QString &headers, bool headersRead);

private:
    friend class Cls_ThreadPG;
    PgRequest(QNetworkReply *reply, QObject *parent);
    void onFinished();
    void onTimeout();

    QPointer<QNetworkReply> m_reply;
    QTimer *m_timer;
    bool m_done = false;
};

// The request object: sends one form post (or GET) to a web site and gives
// back the answer's body decoded in the charset the caller names. Every
// failure gives an empty text; the status code is never looked at.
//
// The blocking operations keep the window's events flowing while they wait
// (at most 30 seconds); the start* operations return a PgRequest at once,
// and the search uses those. The object keeps no cookies of its own: each
// request carries exactly the Cookie header given to it.
class Cls_ThreadPG : public QObject
{
    Q_OBJECT

public:
    explicit Cls_ThreadPG(QObject *parent = nullptr);
    ~Cls_ThreadPG() override;

    QString GetCode(QString gUrl, const QString &pm, const QString &gRef = {}, const QString &gCok = {});
    QString PostData(QString &PostUrl, const QString &PostStr, QString &PostCok, const QString &PostRef,
                     const QString &pm, QString *header = nullptr);

    // The same requests, asynchronous. The address and cookie steps happen
    // at once (and are written back, as for PostData).
    PgRequest *startGet(QString gUrl, const QString &gRef = {}, const QString &gCok = {});
    PgRequest *startPost(QString &PostUrl, const QString &PostStr, QString &PostCok, const QString &PostRef);

    // Decodes the body in `charset`; an empty text when that fails.
    static QString DecodeBody(const QByteArray &bytes, const QString &charset);
    // "http://" in front unless the first four characters are "http" in any case.
    static QString schemeTest(const QString &address);

    // The cookie sent when the caller gives none.
    static const QString kSessionCookie;

private:
    QString waitFor(PgRequest *request, const QString &pm, QString *header);

    QNetworkAccessManager *m_http;
};
