/*
 * Wraps net::Fetch for the request object. RequestObject builds GET and form-post FetchRequests
 * under the search answer's limits with Qt's default agent. Each FormRequest runs one Fetch and
 * turns its result into a body, a completeness flag and a header block of lines ended by CR LF.
 * The waiting forms spin a local event loop until that signal comes or the request is destroyed,
 * then delete the request.
 */
#include "requestobject.h"

#include "fetch.h"
#include "text/charset.h"

#include <QEventLoop>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

const QString RequestObject::kSessionCookie = u"ASPSESSIONIDAQACTAQB=MWQRTZBNXCLEYUVSGDPFAKOI;"_s;

FormRequest::FormRequest(net::FetchRequest request, net::Network *network, QObject *parent)
    : QObject(parent), m_fetch(new net::Fetch(std::move(request), this, network))
{
    // Connected before start(), so a finished signal emitted during start() still reaches
    // onFinished.
    connect(m_fetch, &net::Fetch::finished, this, &FormRequest::onFinished);
    m_fetch->start();
}

FormRequest::~FormRequest()
{
    cancel();
}

void FormRequest::cancel()
{
    m_fetch->cancel();
}

void FormRequest::onFinished(const net::FetchResult &result)
{
    // Recorded before finished is emitted, so a slot that reads timedOut() sees it.
    m_timedOut = result.outcome == net::Outcome::TimedOut;
    // The header block of a reply that came to its end, answered or not; none
    // when a limit stopped it.
    const bool ended = result.answered() || result.outcome == net::Outcome::Refused;
    const bool headersRead = ended && result.headersRead;
    QString headers;
    if (headersRead) {
        for (const auto &[name, value] : result.headers)
            headers += QString::fromLatin1(name) + u": "_s + QString::fromLatin1(value) + u"\r\n"_s;
    }
    // A body from a reply that did not end answered is dropped, so a false complete always comes
    // with an empty body.
    Q_EMIT finished(result.answered() ? result.bytes : QByteArray(), result.answered(), headers, headersRead);
}

RequestObject::RequestObject(QObject *parent, net::Network *network) : QObject(parent), m_network(network) {}

RequestObject::~RequestObject() = default;

QString RequestObject::schemeTest(const QString &address)
{
    if (address.left(4).toLower() != u"http"_s)
        return u"http://"_s + address;
    return address;
}

QString RequestObject::DecodeBody(const QByteArray &bytes, const QString &charset)
{
    return BytesToText(bytes, charset).value_or(QString());
}

FormRequest *RequestObject::startGet(QString address, const QString &referer, const QString &cookie)
{
    address = schemeTest(address);
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!referer.isEmpty())
        headers.append({"Referer", referer.toUtf8()});
    if (!cookie.isEmpty())
        headers.append({"Cookie", cookie.toUtf8()});
    net::FetchRequest request =
        net::FetchRequest::get(QUrl(address), net::Transfer::SearchAnswer, net::Agent::QtDefault);
    request.headers = headers;
    return new FormRequest(std::move(request), m_network, this);
}

FormRequest *RequestObject::startPost(QString &address, const QString &formBody, QString &cookie,
                                      const QString &referer)
{
    address = schemeTest(address);
    // Both changes are written into the caller's string, so a second post that passes the same
    // variable sends the cookie already encoded.
    if (cookie.isEmpty())
        cookie = kSessionCookie;
    cookie.replace(u' ', u"%20"_s);

    // The form body is ASCII; Latin-1 keeps one byte per character, so the
    // length below always matches what is sent.
    const QByteArray body = formBody.toLatin1();
    net::FetchRequest request =
        net::FetchRequest::post(QUrl(address), body, net::Transfer::SearchAnswer, net::Agent::QtDefault);
    // The Referer is sent even when empty, unlike in startGet.
    request.headers = {{"Content-Length", QByteArray::number(formBody.size())},
                       {"Content-Type", "application/x-www-form-urlencoded"},
                       {"Referer", referer.toUtf8()},
                       {"Cookie", cookie.toUtf8()}};
    return new FormRequest(std::move(request), m_network, this);
}

// ---- Waiting forms

QString RequestObject::waitFor(FormRequest *request, const QString &charset, QString *headers)
{
    QString result;
    // The guard notes whether the request was destroyed during the wait, so the delete below
    // touches only a live object; deleting null does nothing.
    QPointer<FormRequest> guard(request);
    QEventLoop loop;
    connect(request, &FormRequest::finished, &loop,
            [&](const QByteArray &body, bool complete, const QString &answerHeaders, bool headersRead) {
                if (complete)
                    result = DecodeBody(body, charset);
                if (headers && headersRead)
                    *headers = answerHeaders;
                loop.quit();
            });
    // The request ends with the loop, or with this object if an event
    // handler inside the wait destroys it.
    connect(request, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    // Deleting the request runs its destructor, which cancels its fetch.
    delete guard.data();
    return result;
}

QString RequestObject::GetCode(QString address, const QString &charset, const QString &referer, const QString &cookie)
{
    return waitFor(startGet(std::move(address), referer, cookie), charset, nullptr);
}

QString RequestObject::PostData(QString &address, const QString &formBody, QString &cookie, const QString &referer,
                                const QString &charset, QString *headers)
{
    return waitFor(startPost(address, formBody, cookie, referer), charset, headers);
}
