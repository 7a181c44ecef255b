/*
 * Sends GET and form POST requests and turns each reply into one PgRequest, which ends through its
 * finished signal or through its own single-shot timer. The start* calls prepare the address (and,
 * for posts, the cookie) and return the PgRequest at once. GetCode and PostData pass it to
 * waitFor, which runs a local event loop until the signal arrives or the request is destroyed,
 * decodes the body in the named charset and then deletes the request. A timeout or a broken
 * transfer gives an empty body, while an error status from the server keeps its body.
 */
#include "cls_threadpg.h"

#include "charset.h"
#include "netpolicy.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

const QString Cls_ThreadPG::kSessionCookie = u"ASPSESSIONIDAQACTAQB=MWQRTZBNXCLEYUVSGDPFAKOI;"_s;

// The timer has this object as parent, and both connections target this object, so deleting the
// request silences the timer and the reply together.
PgRequest::PgRequest(QNetworkReply *reply, QObject *parent)
    : QObject(parent), m_reply(reply), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PgRequest::onTimeout);
    m_timer->start(net::timeLimitMs());
    connect(reply, &QNetworkReply::finished, this, &PgRequest::onFinished);
}

PgRequest::~PgRequest()
{
    cancel();
}

void PgRequest::cancel()
{
    // Setting m_done first makes any later timeout or finish a no-op, so finished is never emitted
    // after a cancel.
    m_done = true;
    m_timer->stop();
    // dropReply disconnects the reply from this object, aborts it if it is still running, and
    // schedules its deletion.
    net::dropReply(m_reply, this);
}

void PgRequest::onTimeout()
{
    // The reply may have finished just before the timer fired; m_done keeps finished to a single
    // emission.
    if (m_done)
        return;
    cancel();
    // A timeout reports no body, not complete and no headers, the same as a transfer that got no
    // answer.
    Q_EMIT finished({}, false, {}, false);
}

void PgRequest::onFinished()
{
    if (m_done || !m_reply)
        return;
    m_done = true;
    m_timer->stop();
    // m_reply is cleared before anything else so that the destructor's cancel no longer aborts
    // this reply; deleteLater only deletes it on a later event-loop turn, so reading it below is
    // still valid.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    // A valid status code means the server sent a status line and headers, even if the body broke
    // off afterwards.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QNetworkReply::NetworkError error = reply->error();
    // Errors from 201 on are the server's own answers (404, 500...): their
    // bodies count like any other. Below that the transfer itself failed.
    const bool complete = answered && (error == QNetworkReply::NoError || error >= QNetworkReply::ContentAccessDenied);
    QString headers;
    if (answered) {
        const auto pairs = reply->rawHeaderPairs();
        for (const auto &[name, value] : pairs)
            headers += QString::fromLatin1(name) + u": "_s + QString::fromLatin1(value) + u"\r\n"_s;
    }
    // An incomplete transfer keeps no partial body, so its callers decode an empty text.
    const QByteArray body = complete ? reply->readAll() : QByteArray();
    Q_EMIT finished(body, complete, headers, answered);
}

Cls_ThreadPG::Cls_ThreadPG(QObject *parent) : QObject(parent), m_http(net::makeManager(this)) {}

Cls_ThreadPG::~Cls_ThreadPG() = default;

QString Cls_ThreadPG::schemeTest(const QString &address)
{
    if (address.left(4).toLower() != u"http"_s)
        return u"http://"_s + address;
    return address;
}

QString Cls_ThreadPG::DecodeBody(const QByteArray &bytes, const QString &charset)
{
    return BytesToText(bytes, charset).value_or(QString());
}

PgRequest *Cls_ThreadPG::startGet(QString gUrl, const QString &gRef, const QString &gCok)
{
    gUrl = schemeTest(gUrl);
    QNetworkRequest request{QUrl(gUrl)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!gRef.isEmpty())
        request.setRawHeader("Referer", gRef.toUtf8());
    if (!gCok.isEmpty())
        request.setRawHeader("Cookie", gCok.toUtf8());
    return new PgRequest(m_http->get(request), this);
}

PgRequest *Cls_ThreadPG::startPost(QString &PostUrl, const QString &PostStr, QString &PostCok,
                                   const QString &PostRef)
{
    PostUrl = schemeTest(PostUrl);
    // PostCok is a reference, so the caller sees both the default cookie and the escaped spaces,
    // for example "a=1; b=2" becomes "a=1;%20b=2".
    if (PostCok.isEmpty())
        PostCok = kSessionCookie;
    PostCok.replace(u' ', u"%20"_s);

    QNetworkRequest request{QUrl(PostUrl)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The form body is ASCII; Latin-1 keeps one byte per character, so the
    // length below always matches what is sent.
    const QByteArray body = PostStr.toLatin1();
    request.setRawHeader("Content-Length", QByteArray::number(PostStr.size()));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setRawHeader("Referer", PostRef.toUtf8());
    request.setRawHeader("Cookie", PostCok.toUtf8());
    return new PgRequest(m_http->post(request, body), this);
}

QString Cls_ThreadPG::waitFor(PgRequest *request, const QString &pm, QString *header)
{
    QString result;
    // The guard turns null if the request is destroyed while the loop runs, so the delete below
    // then deletes nothing.
    QPointer<PgRequest> guard(request);
    QEventLoop loop;
    connect(request, &PgRequest::finished, &loop,
            [&](const QByteArray &body, bool complete, const QString &headers, bool headersRead) {
                if (complete)
                    result = DecodeBody(body, pm);
                if (header && headersRead)
                    *header = headers;
                loop.quit();
            });
    // The request ends with the loop, or with this object if an event
    // handler inside the wait destroys it.
    connect(request, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    // The request is owned by this object but is freed here, so each blocking call leaves no
    // PgRequest behind.
    delete guard.data();
    return result;
}

QString Cls_ThreadPG::GetCode(QString gUrl, const QString &pm, const QString &gRef, const QString &gCok)
{
    return waitFor(startGet(std::move(gUrl), gRef, gCok), pm, nullptr);
}

QString Cls_ThreadPG::PostData(QString &PostUrl, const QString &PostStr, QString &PostCok,
                               const QString &PostRef, const QString &pm, QString *header)
{
    return waitFor(startPost(PostUrl, PostStr, PostCok, PostRef), pm, header);
}
