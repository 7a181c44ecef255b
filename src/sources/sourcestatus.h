#pragma once

#include "source.h"

#include <QString>

#include <optional>

// How one source fared in the last search or check, for the status the user
// can look at.
namespace sources {

enum class SourceState {
    Waiting,      // asked, no answer yet
    Answered,     // answered as expected (hits may be 0)
    TimedOut,     // no answer in time
    Refused,      // the connection or the request failed (refused, not found, HTTP error...)
    NotApiAnswer, // answered, but not with an answer of its kind
};

struct SourceStatus
{
    SourceState state = SourceState::Waiting;
    qsizetype hits = 0;
    qint64 milliseconds = 0;
    // Set when the source answered in the other dialect than it is stored
    // as: the dialect its answers were read in.
    std::optional<SourceType> otherDialect;

    // "12 个结果，345 ms", "超时", "拒绝", "不是 API 应答", "等待中"; an answer in
    // the other dialect adds its dialectNote() once.
    QString text() const;
    // "（应答为 XML）" for an answer in the other dialect; empty otherwise.
    QString dialectNote() const;
};

} // namespace sources
