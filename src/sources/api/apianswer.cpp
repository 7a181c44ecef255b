#include "apianswer.h"

namespace sources {

namespace {

// Where the answer's first byte that is not blank stands, after a UTF-8
// byte-order mark; the size when there is none.
qsizetype firstByteAt(const QByteArray &body)
{
    qsizetype at = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < body.size()) {
        const char byte = body.at(at);
        if (byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n')
            break;
        ++at;
    }
    return at;
}

} // namespace

std::optional<SourceType> dialectOfAnswer(const QByteArray &body)
{
    const qsizetype at = firstByteAt(body);
    if (at >= body.size())
        return std::nullopt;
    const char byte = body.at(at);
    if (byte == '{' || byte == '[')
        return SourceType::Json;
    if (byte == '<')
        return SourceType::Xml;
    return std::nullopt;
}

QByteArray answerFromFirstByte(const QByteArray &body)
{
    const qsizetype at = firstByteAt(body);
    return at == 0 ? body : body.sliced(at);
}

SourceType answerDialect(SourceType stored, const QByteArray &body)
{
    return dialectOfAnswer(body).value_or(stored);
}

} // namespace sources
