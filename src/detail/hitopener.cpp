#include "hitopener.h"

#include "net/netpolicy.h"
#include "net/urldownload.h"
#include "sources/api/apidetail.h"
#include "sources/form/detailparsers.h"
#include "sources/form/engines.h"
#include "sources/sourcekind.h"
#include "sources/sourcelist.h"
#include "text/charset.h"

#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kChunkSize = 2048;

// What every detail link of an API source holds.
constexpr auto kApiDetailMark = u"ac=videolist&ids=";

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

// Decodes and cuts a page. A parse that fails on its way (out of memory on
// a huge page) gives the empty page of a failed download: an exception must
// not leave the worker, since the watcher would rethrow it in the window's
// thread.
DetailPage decodeAndParse(const HitOpener::PageParser &parser, int engine, const QByteArray &body)
{
    try {
        const QString text = BytesToText(body, u"UTF-8"_s).value_or(QString());
        return parser ? parser(engine, text) : parseDetailPage(engine, text);
    } catch (...) {
        return {};
    }
}

// Reads an API answer. An exception must not leave the worker (see above).
DetailPage parseApiAnswer(const std::function<sources::DetailAnswer(const QByteArray &)> &parse, const QByteArray &body)
{
    try {
        return parse(body).page;
    } catch (...) {
        return {};
    }
}

} // namespace

HitOpener::HitOpener(QObject *parent)
    : QObject(parent), m_manager(net::makeManager(this)), m_sources(sources::defaultSources())
{
}

void HitOpener::setSources(const QList<sources::Source> &list)
{
    m_sources = list;
}

HitOpener::BodyParser HitOpener::parserFor(const QString &link) const
{
    const qsizetype index = sources::sourceOfLink(m_sources, link);
    if (index >= 0 && m_sources.at(index).type != sources::SourceType::Form) {
        const std::shared_ptr<const sources::SourceKind> kind = sources::makeSourceKind(m_sources.at(index));
        return [kind](const QByteArray &body) {
            return parseApiAnswer([&kind](const QByteArray &b) { return kind->parseDetail(b); }, body);
        };
    }
    if (index < 0 && link.contains(QStringView(kApiDetailMark))) {
        return [](const QByteArray &body) {
            return parseApiAnswer([](const QByteArray &b) { return sources::parseApiDetail(b); }, body);
        };
    }
    const int engine = index >= 0 ? m_sources.at(index).formTemplate : GetEngineIndex(link);
    return [parser = m_parser, engine](const QByteArray &body) { return decodeAndParse(parser, engine, body); };
}

void HitOpener::setPageParser(PageParser parser)
{
    m_parser = std::move(parser);
}

HitOpener::~HitOpener()
{
    cancel();
}

void HitOpener::open(const QString &link)
{
    cancel();
    if (link.isEmpty())
        return;
    const quint64 opening = m_opening;
    m_link = link;
    auto *download = new UrlDownload(m_manager, link, kChunkSize, this);
    m_download = download;
    connect(download, &UrlDownload::finished, this,
            [this, opening](const QByteArray &bytes) { onDownloaded(opening, bytes); });
    download->start();
}

void HitOpener::cancel()
{
    ++m_opening;
    m_link.clear();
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
    const BodyParser parse = parserFor(m_link);
    auto *watcher = new QFutureWatcher<DetailPage>(this);
    m_parse = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, opening] { onParsed(opening); });
    watcher->setFuture(QtConcurrent::run([parse, bytes] { return parse(bytes); }));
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
    ++m_opening;
    // Last: a receiver may destroy this opener.
    Q_EMIT opened(link, page);
}
