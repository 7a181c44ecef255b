#pragma once

#include "net/netpolicy.h"
#include "sources/detailpage.h"
#include "text/expected.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class TransferClock;

// Reads one hit's page for a check, not for the window: downloads the link
// within the limits of a page and cuts it with the given parser off the
// window's thread. Unlike opening a hit, a page that does not come is a
// failure with its kind ("超时", "HTTP 404", ...), so that a check can keep
// what it knew instead of taking an empty page for the truth.
//
// `done` is called once, on the window's thread, unless the read is
// destroyed first. Safe to destroy at any time, also from `done`.
class PageRead : public QObject
{
    Q_OBJECT

public:
    using BodyParser = std::function<DetailPage(const QByteArray &body)>;
    using Done = std::function<void(PageRead *read, const Expected<DetailPage> &page)>;

    PageRead(QNetworkAccessManager *manager, const QString &link, BodyParser parse, Done done,
             QObject *parent = nullptr);
    ~PageRead() override;

    void start();
    const QString &link() const { return m_link; }

private:
    void onReadyRead();
    void onFinished();
    void finish(const Expected<DetailPage> &page);

    QNetworkAccessManager *m_manager;
    QString m_link;
    BodyParser m_parse;
    Done m_done;
    net::Limits m_limits;
    QPointer<QNetworkReply> m_reply;
    TransferClock *m_clock;
    QPointer<QFutureWatcher<DetailPage>> m_watcher;
    QByteArray m_body;
    bool m_finished = false;
};
