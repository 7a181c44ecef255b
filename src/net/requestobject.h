#pragma once

#include "netpolicy.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

namespace net {
class Fetch;
class Network;
struct FetchRequest;
struct FetchResult;
} // namespace net

// One request of the request object, running on its own. It ends with
// `finished` exactly once unless it is cancelled first.
class FormRequest : public QObject
{
    Q_OBJECT

public:
    ~FormRequest() override;
    void cancel();
    // True once the request failed for lack of an answer in time.
    bool timedOut() const { return m_timedOut; }

Q_SIGNALS:
    // `complete` is false when no whole answer arrived within the limits (or
    // at all); `body` is then empty. `headersRead` tells whether `headers`
    // holds the answer's header block ("Name: value" lines ended by CR LF).
    void finished(const QByteArray &body, bool complete, const QString &headers, bool headersRead);

private:
    friend class RequestObject;
    FormRequest(net::FetchRequest request, net::Network *network, QObject *parent);
    void onFinished(const net::FetchResult &result);

    net::Fetch *m_fetch;
    bool m_timedOut = false;
};

// The request object: sends one form post (or GET) to a web site and gives
// back the answer's body. A body over the byte cap, or one that is not whole
// within the time limits, is a failure; the status code is never looked at.
// The object keeps no cookies of its own: each request carries exactly the
// Cookie header given to it. Every request goes through the process's one
// access manager.
class RequestObject : public QObject
{
    Q_OBJECT

public:
    // `network` null: the process's own.
    explicit RequestObject(QObject *parent = nullptr, net::Network *network = nullptr);
    ~RequestObject() override;

    // Starts a GET. "http://" is put in front of an address without a scheme;
    // the referer and cookie are sent only when not empty.
    FormRequest *startGet(QString address, const QString &referer = {}, const QString &cookie = {});
    // Starts a form post. The address gets "http://" in front when it has no
    // scheme, an empty cookie becomes the session cookie, and spaces in the
    // cookie become "%20"; both are written back, as the caller sent them.
    FormRequest *startPost(QString &address, const QString &formBody, QString &cookie, const QString &referer);

    // Decodes the body in `charset`; an empty text when that fails.
    static QString DecodeBody(const QByteArray &bytes, const QString &charset);
    // "http://" in front unless the first four characters are "http" in any case.
    static QString schemeTest(const QString &address);

    // The cookie sent when the caller gives none.
    static const QString kSessionCookie;

    // ---- Waiting forms, for tests and for callers that want a plain value.
    // They keep the calling thread's events flowing while they wait, within
    // the search answer's limits, and give an empty text on any failure.
    // Never call them from a flow the user clicks through.
    QString GetCode(QString address, const QString &charset, const QString &referer = {}, const QString &cookie = {});
    QString PostData(QString &address, const QString &formBody, QString &cookie, const QString &referer,
                     const QString &charset, QString *headers = nullptr);

private:
    QString waitFor(FormRequest *request, const QString &charset, QString *headers);

    net::Network *m_network;
};
