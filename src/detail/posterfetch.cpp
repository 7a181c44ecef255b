/*
 * Runs one net::Fetch at a time for a poster and reports its bytes, or empty bytes, through
 * fetched.
 */
#include "posterfetch.h"

#include "net/fetch.h"

PosterFetch::PosterFetch(QObject *parent) : QObject(parent) {}

PosterFetch::~PosterFetch()
{
    cancel();
}

void PosterFetch::fetch(const QString &address)
{
    cancel();
    m_address = address;
    m_fetch = new net::Fetch(net::FetchRequest::get(QUrl(address), net::Transfer::Picture), this);
    connect(m_fetch, &net::Fetch::finished, this, &PosterFetch::onFinished);
    m_fetch->start();
}

void PosterFetch::cancel()
{
    if (m_fetch) {
        m_fetch->cancel();
        // Deleted later because cancel() also runs from inside this fetch's own finished signal.
        m_fetch->deleteLater();
        m_fetch = nullptr;
    }
    m_address.clear();
}

void PosterFetch::onFinished(const net::FetchResult &result)
{
    // Only a 2xx answer counts; the address is kept before cancel() clears it.
    const bool ok = result.answered() && result.status >= 200 && result.status < 300;
    const QString address = m_address;
    cancel();
    // Last: a receiver may destroy this object.
    Q_EMIT fetched(address, ok ? result.bytes : QByteArray());
}
