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
    QList<ResultRow> rows;  // in answer order
    int pageCount = 1;      // as the answer says, 0 to INT_MAX; 1 when it says nothing
    bool truncated = false; // more than kMaxAnswerRows rows were offered

    bool isApiAnswer() const { return status == AnswerStatus::Answered; }
};

struct DetailAnswer
{
    AnswerStatus status = AnswerStatus::Answered;
    QString title; // the hit's name as the answer gives it
    DetailPage page;

    bool isApiAnswer() const { return status == AnswerStatus::Answered; }
};

// The dialect of an API answer by its first byte that is not blank (a UTF-8
// byte-order mark is skipped): "{" for JSON, "<" for XML, none otherwise.
std::optional<SourceType> dialectOfAnswer(const QByteArray &body);

} // namespace sources
