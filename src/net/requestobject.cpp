#include "requestobject.h"

#include "netpolicy.h"
#include "text/charset.h"
#include "transferclock.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

const QString RequestObject::kSessionCookie = u"ASPSESSIONIDAQACTAQB=MWQRTZBNXCLEYUVSGDPFAKOI;"_s;

FormRequest::FormRequest(QNetworkReply *reply, const net::Limits &limits, QObject *parent)
    : QObject(parent), m_reply(reply), m_clock(new TransferClock(this)), m_limits(limits)
{
    const auto timeOut = [this] {
        m_timedOut = !m_done;
        fail();
    };
    connect(m_clock, &TransferClock::silent, this, timeOut);
    connect(m_clock, &TransferClock::overdue, this, timeOut);
    connect(reply, &QNetworkReply::readyRead, this, &FormRequest::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &FormRequest::onFinished);
    m_clock->start(limits);
}

FormRequest::~FormRequest()
{
    cancel();
}

void FormRequest::cancel()
{
    m_done = true;
    m_clock->stop();
    net::dropReply(m_reply, this);
}

void FormRequest::fail()
{
    if (m_done)
        return;
    cancel();
    Q_EMIT finished({}, false, {}, false);
}

void FormRequest::onReadyRead()
{
    if (m_done || !m_reply)
        return;
    m_clock->bytesArrived();
    // The body stays in the reply until the end; it may not outgrow the cap.
    if (!m_limits.allowsBytes(m_reply->bytesAvailable()))
        fail();
}

void FormRequest::onFinished()
{
    if (m_done || !m_reply)
        return;
    m_done = true;
    m_clock->stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    const bool headersRead = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const bool complete = net::answeredWhole(*reply) && m_limits.allowsBytes(reply->bytesAvailable());
    QString headers;
    if (headersRead) {
        const auto pairs = reply->rawHeaderPairs();
        for (const auto &[name, value] : pairs)
            headers += QString::fromLatin1(name) + u": "_s + QString::fromLatin1(value) + u"\r\n"_s;
    }
    const QByteArray body = complete ? reply->readAll() : QByteArray();
    Q_EMIT finished(body, complete, headers, headersRead);
}

RequestObject::RequestObject(QObject *parent) : QObject(parent), m_manager(net::makeManager(this)) {}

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
    const QNetworkRequest request = net::makeRequest(QUrl(address), net::Agent::QtDefault, headers);
    return new FormRequest(m_manager->get(request), net::limits(net::Transfer::SearchAnswer), this);
}

FormRequest *RequestObject::startPost(QString &address, const QString &formBody, QString &cookie,
                                      const QString &referer)
{
    address = schemeTest(address);
    if (cookie.isEmpty())
        cookie = kSessionCookie;
    cookie.replace(u' ', u"%20"_s);

    // The form body is ASCII; Latin-1 keeps one byte per character, so the
    // length below always matches what is sent.
    const QByteArray body = formBody.toLatin1();
    const QNetworkRequest request = net::makeRequest(QUrl(address), net::Agent::QtDefault,
                                                     {{"Content-Length", QByteArray::number(formBody.size())},
                                                      {"Content-Type", "application/x-www-form-urlencoded"},
                                                      {"Referer", referer.toUtf8()},
                                                      {"Cookie", cookie.toUtf8()}});
    return new FormRequest(m_manager->post(request, body), net::limits(net::Transfer::SearchAnswer), this);
}

// ---- Waiting forms

QString RequestObject::waitFor(FormRequest *request, const QString &charset, QString *headers)
{
    QString result;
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
