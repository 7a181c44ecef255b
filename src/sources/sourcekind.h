#pragma once

#include "source.h"
#include "sources/api/apianswer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// What the search driver and the opener need of a source, whatever it speaks:
// the requests to send and the parsers of the answers, kept apart. One
// implementation per kind: form sources (by template), the JSON API and the
// XML API. The parsers are pure and may run off the window's thread.
namespace sources {

struct SourceRequest
{
    QString address;
    QByteArray body; // posted as a form when not empty; else a GET

    bool isPost() const { return !body.isEmpty(); }
    friend bool operator==(const SourceRequest &, const SourceRequest &) = default;
};

class SourceKind
{
public:
    virtual ~SourceKind() = default;

    const Source &source() const { return m_source; }

    // The request for one page (from 1) of the hits for the keyword as typed.
    virtual SourceRequest searchRequest(const QString &keyword, int page) const = 0;
    // The rows of one search answer, with the number of pages the source says
    // it has and whether the answer was one of the expected kind.
    virtual SearchAnswer parseSearch(const QByteArray &body) const = 0;
    // The request that opens a hit by its link.
    virtual SourceRequest detailRequest(const QString &link) const = 0;
    virtual DetailAnswer parseDetail(const QByteArray &body) const = 0;
    // One cheap request that shows whether the source is alive.
    virtual SourceRequest checkRequest() const = 0;

protected:
    explicit SourceKind(Source source) : m_source(std::move(source)) {}

private:
    Source m_source;
};

// The keyword form sources are checked with.
inline constexpr auto kCheckKeyword = u"西游记";

// The implementation for the source's type.
std::unique_ptr<SourceKind> makeSourceKind(const Source &source);

// The source of `sources` a link belongs to: the one whose api address
// starts the link (the longest such, so that one api inside another is
// told apart); failing that, the first form source whose site occurs in
// the link, as with the engines. -1 when none does.
qsizetype sourceOfLink(const QList<Source> &sources, const QString &link);

} // namespace sources
