#pragma once

#include "sources/sourcelist.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class SourceBook;
class UrlDownload;

// Importing a list of sites into the book: reading it from a file or
// downloading it (within the limits of a site list), reading its sites
// (sources::importSites) and adding the new ones to the list. Each import
// ends with one `finished` that says how it went; an import started while a
// download is under way drops that download.
class SourceImport : public QObject
{
    Q_OBJECT

public:
    // Makes one change to the list; false when it was not made (the caller
    // has said why).
    using Save = std::function<bool(const sources::SourceListChange &change)>;

    SourceImport(SourceBook *book, Save save, QObject *parent = nullptr);
    ~SourceImport() override;

    // Reads the file and imports it; `finished` comes before this returns.
    void fromFile(const QString &path);
    // Downloads the list at `address` (http or https only) and imports it;
    // `downloading` comes first, `finished` later. An address that cannot
    // be downloaded from ends at once.
    void fromAddress(const QString &address);
    // Imports a list text; `finished` comes before this returns.
    void fromBytes(const QByteArray &bytes);
    // Drops the download under way; nothing of it is emitted.
    void cancel();

Q_SIGNALS:
    // The download of `address` has started.
    void downloading(const QString &address);
    // The import has ended, whatever its outcome: the summary or the reason.
    void finished(const QString &message);

private:
    SourceBook *m_book;
    Save m_save;
    QPointer<UrlDownload> m_download;
};
