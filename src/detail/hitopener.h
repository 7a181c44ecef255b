#pragma once

#include "sources/detailpage.h"
#include "sources/source.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class SourceBook;
class UrlDownload;

namespace sources {
class SourceKind;
}

// Opens a hit: downloads its link and cuts the detail page out, off the
// window's thread. The link's source (in the book given with setSourceBook) says
// how: an API source's answer is read in its dialect; a link of an API
// source no longer in the list ("ac=videolist&ids=") by the answer's first
// byte; any other link as an engine's page, decoded as UTF-8, the engine
// picked from the link.
// Everything is asynchronous; `opened` follows once per opening.
//
// Only the latest opening counts: open() and cancel() drop whatever an
// earlier opening was still doing, and nothing of it is ever emitted. A page
// that cannot be fetched within the limits of a page, or decoded, is parsed
// as an empty text, so the opening still ends with `opened` (and empty
// fields). An empty link opens nothing. The opener may be destroyed at any
// time, also from a slot connected to `opened`.
class HitOpener : public QObject
{
    Q_OBJECT

public:
    explicit HitOpener(QObject *parent = nullptr);
    ~HitOpener() override;

    // Cuts a page with the link's source kind. It is the kind's own parser
    // (SourceKind::parseDetail) unless another is set: tests set one that
    // waits or fails. It may run on any thread, and on after the opener is
    // gone. A parser that throws gives empty fields. An empty one brings back
    // the kind's own.
    using PageParser = std::function<DetailPage(const sources::SourceKind &kind, const QByteArray &body)>;
    void setPageParser(PageParser parser);

    // The book whose sources links are told by (the default list while
    // there is none). The caller keeps it.
    void setSourceBook(const SourceBook *book);

    void open(const QString &link);
    void cancel();

    // How the page of `link` is read, as the opener reads it: for reading
    // pages by other means (the lines of a merged row, the update check).
    // The parser may run on any thread.
    using BodyParser = std::function<DetailPage(const QByteArray &body)>;
    BodyParser parserFor(const QString &link) const;

Q_SIGNALS:
    void opened(const QString &link, const DetailPage &page);

private:
    void onDownloaded(quint64 opening, const QByteArray &bytes);
    void onParsed(quint64 opening);

    PageParser m_parser;
    const QList<sources::Source> &sources() const;

    QPointer<const SourceBook> m_book;
    QPointer<UrlDownload> m_download;
    QPointer<QFutureWatcher<DetailPage>> m_parse;
    QString m_link;
    std::shared_ptr<const sources::SourceKind> m_kind; // how the link is asked and read
    quint64 m_opening = 0;                             // counts openings; answers of older ones are dropped
};
