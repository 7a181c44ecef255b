/*
 * Turns how a source fared in the last search or check into the short status text shown to the
 * user.
 */
#include "sourcestatus.h"

using namespace Qt::Literals::StringLiterals;

namespace sources {

QString SourceStatus::text() const
{
    switch (state) {
    case SourceState::Waiting:
        return u"等待中"_s;
    case SourceState::Answered:
        return u"%1 个结果，%2 ms"_s.arg(hits).arg(milliseconds) + dialectNote();
    case SourceState::TimedOut:
        return u"超时"_s;
    case SourceState::Refused:
        return u"拒绝"_s;
    case SourceState::NotApiAnswer:
        return u"不是 API 应答"_s;
    }
    return {};
}

QString SourceStatus::dialectNote() const
{
    // The note goes only with an answer, so a source that failed or is still waiting shows none
    // even when otherDialect is set.
    if (state != SourceState::Answered || !otherDialect)
        return {};
    return u"（应答为 "_s + typeName(*otherDialect).toUpper() + u"）"_s;
}

} // namespace sources
