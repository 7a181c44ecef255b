#pragma once

#include "detailpage.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class UrlDownload;

// Opens a hit: downloads its link, decodes the page as UTF-8, picks the
// engine from the link and cuts the detail page out, off the window's thread.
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

    // Cuts a decoded detail page. Left empty, parseDetailPage does it; tests
    // put a failing parser here. A parser that throws gives empty fields.
    using PageParser = std::function<DetailPage(int engine, const QString &page)>;
    void setPageParser(PageParser parser);

    void open(const QString &link);
    void cancel();

Q_SIGNALS:
    void opened(const QString &link, const DetailPage &page);

private:
    void onDownloaded(quint64 opening, const QByteArray &bytes);
    void onParsed(quint64 opening);

    QNetworkAccessManager *m_manager;
    PageParser m_parser;
    QPointer<UrlDownload> m_download;
    QPointer<QFutureWatcher<DetailPage>> m_parse;
    QString m_link;
    quint64 m_opening = 0; // counts openings; answers of older ones are dropped
};
