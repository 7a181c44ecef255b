#include "hitopener.h"

#include "net/netpolicy.h"
#include "net/urldownload.h"
#include "sources/sourcebook.h"
#include "sources/sourcekind.h"
#include "sources/sourcelist.h"
#include "text/charset.h"

#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kChunkSize = 2048;

// Detaches a finished helper from its owner and lets the event loop delete
// it, so that it survives its owner being destroyed from within its own
// signal.
void release(QObject *helper, QObject *owner)
{
    if (!helper)
        return;
    helper->disconnect(owner);
    helper->setParent(nullptr);
    helper->deleteLater();
}

DetailPage parseWithKind(const sources::SourceKind &kind, const QByteArray &body)
{
    return kind.parseDetail(body).page;
}

// Cuts a page with the opener's parser. A parse that fails on its way (out
// of memory on a huge page) gives the empty page of a failed download: an
// exception must not leave the worker, since the watcher would rethrow it in
// the window's thread.
DetailPage parseDetail(const sources::SourceKind &kind, const HitOpener::PageParser &parser, const QByteArray &body)
{
    try {
        return parser(kind, body);
    } catch (...) {
        return {};
    }
}

} // namespace

HitOpener::HitOpener(QObject *parent) : QObject(parent), m_parser(parseWithKind) {}

void HitOpener::setSourceBook(const SourceBook *book)
{
    m_book = book;
}

const QList<sources::Source> &HitOpener::sources() const
{
    static const QList<sources::Source> defaults = sources::defaultSources();
    return m_book ? m_book->sources() : defaults;
}

void HitOpener::setPageParser(PageParser parser)
{
    m_parser = parser ? std::move(parser) : PageParser(parseWithKind);
}

HitOpener::~HitOpener()
{
    cancel();
}

HitOpener::BodyParser HitOpener::parserFor(const QString &link) const
{
    std::shared_ptr<const sources::SourceKind> kind = sources::sourceKindForLink(sources(), link);
    return [kind, parser = m_parser](const QByteArray &body) { return parseDetail(*kind, parser, body); };
}

void HitOpener::open(const QString &link)
{
    cancel();
    if (link.isEmpty())
        return;
    const quint64 opening = m_opening;
    m_link = link;
    m_kind = sources::sourceKindForLink(sources(), link);
    auto *download = new UrlDownload(nullptr, m_kind->detailRequest(link).address, kChunkSize, this);
    m_download = download;
    connect(download, &UrlDownload::finished, this,
            [this, opening](const QByteArray &bytes) { onDownloaded(opening, bytes); });
    download->start();
}

void HitOpener::cancel()
{
    ++m_opening;
    m_link.clear();
    m_kind.reset();
    if (m_download) {
        m_download->cancel();
        release(m_download, this);
        m_download = nullptr;
    }
    if (m_parse) {
        // The parse itself cannot be stopped; it runs on to its end in the
        // pool and its result is thrown away with the watcher.
        release(m_parse, this);
        m_parse = nullptr;
    }
}

void HitOpener::onDownloaded(quint64 opening, const QByteArray &bytes)
{
    if (opening != m_opening)
        return;
    release(m_download, this);
    m_download = nullptr;

    // Decoding a page of megabytes takes as long as cutting it: both happen
    // off the window's thread.
    auto *watcher = new QFutureWatcher<DetailPage>(this);
    m_parse = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, opening] { onParsed(opening); });
    watcher->setFuture(
        QtConcurrent::run([kind = m_kind, parser = m_parser, bytes] { return parseDetail(*kind, parser, bytes); }));
}

void HitOpener::onParsed(quint64 opening)
{
    if (opening != m_opening || !m_parse)
        return;
    QFutureWatcher<DetailPage> *watcher = m_parse;
    const DetailPage page = watcher->result();
    const QString link = m_link;
    release(watcher, this);
    m_parse = nullptr;
    m_link.clear();
    m_kind.reset();
    ++m_opening;
    // Last: a receiver may destroy this opener.
    Q_EMIT opened(link, page);
}
