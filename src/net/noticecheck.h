#pragma once

#include "net/notice.h"

#include <QObject>
#include <QPointer>

class UrlDownload;

// The version notice check: asks the notice server for its first page, then
// for the notice page, one after the other and without waiting, and reads
// the notice out of the second one. Ends with finished(): the notice the
// server announced, or an empty Notice when it announced nothing (no answer,
// no version in the page).
//
// The first page is asked for its own sake; what it says is not read. The
// notice page is decoded and parsed off the calling thread.
class NoticeCheck : public QObject
{
    Q_OBJECT

public:
    explicit NoticeCheck(QObject *parent = nullptr);
    ~NoticeCheck() override;

    // Starts a check; a check still running is dropped without a result.
    void start();
    // Stops a running check; finished() is not emitted for it.
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // `notice.version` is empty when nothing was announced.
    void finished(const Notice &notice);

private:
    void fetchNoticePage(quint64 run);
    void readNoticePage(quint64 run, const QByteArray &bytes);
    void end(quint64 run, const Notice &notice);

    QPointer<UrlDownload> m_download;
    quint64 m_run = 0; // the check now running; older results are dropped
    bool m_running = false;
};

// Reads the notice out of the notice page's bytes (UTF-8): an empty Notice
// when it announces nothing.
Notice readNoticeBytes(const QByteArray &bytes);
