/*
 * Runs the two notice page downloads one after the other, then decodes and parses the second page
 * through QtConcurrent::run and reports the notice. Each start() or cancel() bumps the run
 * counter. Every callback carries the run it was made for and drops its result once the counter
 * has moved on, so a check that was cancelled or replaced never emits finished.
 */
#include "noticecheck.h"

#include "net/netpolicy.h"
#include "net/urldownload.h"
#include "text/charset.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

Notice readNoticeBytes(const QByteArray &bytes)
{
    // Bytes that cannot be decoded as UTF-8 announce nothing, rather than a notice read from
    // half-decoded text.
    const Expected<QString> text = BytesToText(bytes, u"UTF-8"_s);
    if (!text)
        return {};
    return parseNotice(text.value());
}

NoticeCheck::NoticeCheck(QObject *parent) : QObject(parent) {}

NoticeCheck::~NoticeCheck()
{
    cancel();
}

void NoticeCheck::cancel()
{
    // Bumping the counter before anything else makes callbacks already queued for the old run drop
    // their results.
    ++m_run;
    m_running = false;
    if (m_download) {
        m_download->cancel();
        m_download->deleteLater();
    }
    m_download = nullptr;
}

void NoticeCheck::start()
{
    cancel();
    m_running = true;
    const quint64 run = m_run;
    auto *first = new UrlDownload(nullptr, notice::kServer + notice::kFirstPage, notice::kChunkSize, this);
    m_download = first;
    connect(first, &UrlDownload::finished, this, [this, first, run](const QByteArray &) {
        first->deleteLater();
        // The first page's body is never read; its finished signal only moves the check on to the
        // notice page.
        if (run == m_run)
            fetchNoticePage(run);
    });
    first->start();
}

void NoticeCheck::fetchNoticePage(quint64 run)
{
    auto *page = new UrlDownload(nullptr, notice::kServer + notice::kNoticePage, notice::kChunkSize, this);
    m_download = page;
    connect(page, &UrlDownload::finished, this, [this, page, run](const QByteArray &bytes) {
        page->deleteLater();
        // Cleared so that a later cancel() has no finished download to abort.
        m_download = nullptr;
        if (run == m_run)
            readNoticePage(run, bytes);
    });
    page->start();
}

void NoticeCheck::readNoticePage(quint64 run, const QByteArray &bytes)
{
    auto *watcher = new QFutureWatcher<Notice>(this);
    connect(watcher, &QFutureWatcher<Notice>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        Notice notice;
        try {
            // result() rethrows an exception raised while parsing, and the catch turns it into an
            // empty notice instead of letting it escape the slot.
            notice = watcher->result();
        } catch (...) {
            notice = {}; // a page that could not be read announces nothing
        }
        end(run, notice);
    });
    watcher->setFuture(QtConcurrent::run(readNoticeBytes, bytes));
}

void NoticeCheck::end(quint64 run, const Notice &notice)
{
    if (run != m_run)
        return;
    m_running = false;
    Q_EMIT finished(notice);
}
