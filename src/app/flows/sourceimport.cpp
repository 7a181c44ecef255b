/*
 * Imports a site list into the source book. Files and downloads both end in `fromBytes`, which
 * reads the sites against the book's list. When any of them are new, it hands a change to the
 * caller's `Save` function, which reads them again against the latest list before saving. Only one
 * download is tracked, in `m_download`; it is cancelled before a new one starts and when this
 * object is destroyed.
 */
#include "sourceimport.h"

#include "sources/sourcebook.h"

#include "net/netpolicy.h"
#include "net/urldownload.h"
#include "sources/siteimport.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;
using sources::Source;

SourceImport::SourceImport(SourceBook *book, Save save, QObject *parent)
    : QObject(parent), m_book(book), m_save(std::move(save))
{
}

SourceImport::~SourceImport()
{
    cancel();
}

void SourceImport::cancel()
{
    if (m_download)
        m_download->cancel();
}

void SourceImport::fromFile(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    const qint64 maxBytes = net::limits(net::Transfer::SiteList).maxBytes;
    // A file larger than the site-list limit is not read, so `bytes` stays empty and the file is
    // reported as unreadable, the same as an empty or failing file.
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxBytes)
        bytes = file.read(maxBytes);
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError) {
        Q_EMIT finished(u"无法读取 %1"_s.arg(QDir::toNativeSeparators(path)));
        return;
    }
    fromBytes(bytes);
}

void SourceImport::fromAddress(const QString &address)
{
    if (!sources::isWebAddress(address)) {
        Q_EMIT finished(u"只能从 http 或 https 地址导入：%1"_s.arg(address));
        return;
    }
    // The previous download is dropped first, so only the newest address reaches `fromBytes`.
    cancel();
    auto *download = new UrlDownload(nullptr, address, 2048, this, net::limits(net::Transfer::SiteList));
    m_download = download;
    connect(download, &UrlDownload::finished, this, [this, download, address](const QByteArray &bytes) {
        download->deleteLater();
        // An empty result covers both a failed download and an empty list.
        if (bytes.isEmpty()) {
            Q_EMIT finished(u"无法下载 %1"_s.arg(address));
            return;
        }
        fromBytes(bytes);
    });
    Q_EMIT downloading(address);
    download->start();
}

void SourceImport::fromBytes(const QByteArray &bytes)
{
    Expected<sources::ImportResult> imported = sources::importSites(bytes, m_book->sources());
    if (!imported) {
        Q_EMIT finished(u"无法导入：%1"_s.arg(imported.error().reason));
        return;
    }
    const QPointer<SourceImport> alive(this);
    bool saved = true;
    if (!imported.value().sources.isEmpty()) {
        // Against the list in the file at the moment of saving: another
        // running copy may have added some of the same sites meanwhile.
        const auto add = [&bytes, &imported](const QList<Source> &latest) -> Expected<QList<Source>> {
            // `imported` is overwritten here, so the summary emitted at the end describes what was
            // added to the latest list, not to the book's list at the first reading.
            imported = sources::importSites(bytes, latest);
            if (!imported)
                return imported.error();
            return latest + imported.value().sources;
        };
        // `m_save` reports its own failures, so this only turns `false` into the short unsaved
        // message.
        saved = m_save(add);
    }
    // Saving may have shown a message whose window went, and this with it.
    if (!alive)
        return;
    Q_EMIT finished(saved ? imported.value().summary() : u"导入未保存"_s);
}
