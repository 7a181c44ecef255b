#pragma once

#include "sources/detailpage.h"
#include "sources/resultrow.h"
#include "sources/source.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What the parsers of a source's answers give back. An answer is untrusted:
// any bytes give one of these, in time linear in their size.
namespace sources {

// At most this many rows are taken from one answer; the rest is dropped.
inline constexpr qsizetype kMaxAnswerRows = 10000;
// At most this many entries go into one play source of a detail page.
inline constexpr qsizetype kMaxPlayEntries = 50000;

enum class AnswerStatus {
    Answered,     // an answer of the expected kind, possibly without hits
    NotApiAnswer, // HTML, the word "closed", malformed JSON or XML...
};

struct SearchAnswer
{
    AnswerStatus status = AnswerStatus::Answered;
    QList<ResultRow> rows;                 // in answer order
    int pageCount = 1;                     // as the answer says, 0 to INT_MAX; 1 when it says nothing
    bool truncated = false;                // more than kMaxAnswerRows rows were offered
    SourceType dialect = SourceType::Json; // the dialect it was read in

    bool isApiAnswer() const { return status == AnswerStatus::Answered; }
};

struct DetailAnswer
{
    AnswerStatus status = AnswerStatus::Answered;
    QString title; // the hit's name as the answer gives it
    DetailPage page;
    SourceType dialect = SourceType::Json; // the dialect it was read in

    bool isApiAnswer() const { return status == AnswerStatus::Answered; }
};

// The dialect of an API answer by its first byte that is not blank (a UTF-8
// byte-order mark is skipped): "{" or "[" for JSON, "<" for XML, none
// otherwise.
std::optional<SourceType> dialectOfAnswer(const QByteArray &body);

// The answer from that byte on: an XML declaration must stand at the very
// start, and scripts often print a line break or a byte-order mark first.
QByteArray answerFromFirstByte(const QByteArray &body);

// The dialect an answer is read in: the one its first byte tells, whatever
// the source is stored as; the stored one when the first byte tells none.
SourceType answerDialect(SourceType stored, const QByteArray &body);

} // namespace sources
