/*
 * Tells an API answer's dialect from its first byte that is not blank, after any UTF-8 byte-order
 * mark, in one pass.
 */
#include "apianswer.h"

namespace sources {

std::optional<SourceType> dialectOfAnswer(const QByteArray &body)
{
    qsizetype at = body.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < body.size()) {
        const char byte = body.at(at);
        if (byte == '{')
            return SourceType::Json;
        if (byte == '<')
            return SourceType::Xml;
        // Any other byte, as in HTML text, gives no dialect; so does a body of blanks only.
        if (byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n')
            return std::nullopt;
        ++at;
    }
    return std::nullopt;
}

} // namespace sources
