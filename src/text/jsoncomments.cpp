#include "jsoncomments.h"

namespace textfile {

namespace {

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

} // namespace

QByteArray withoutJsonComments(QByteArrayView json)
{
    QByteArray text = json.toByteArray();
    const qsizetype n = text.size();
    // The last comma outside strings while only blanks and comments follow
    // it; -1 once anything else does.
    qsizetype openComma = -1;
    qsizetype at = 0;
    while (at < n) {
        const char byte = text.at(at);
        if (byte == '"') {
            openComma = -1;
            // A string runs to the next quote that no backslash escapes.
            ++at;
            while (at < n && text.at(at) != '"')
                at += text.at(at) == '\\' ? 2 : 1;
            ++at;
        } else if (byte == '/' && at + 1 < n && text.at(at + 1) == '/') {
            while (at < n && text.at(at) != '\n' && text.at(at) != '\r')
                text[at++] = ' ';
        } else if (byte == '/' && at + 1 < n && text.at(at + 1) == '*') {
            text[at++] = ' ';
            text[at++] = ' ';
            while (at < n && !(text.at(at) == '*' && at + 1 < n && text.at(at + 1) == '/')) {
                if (text.at(at) != '\n' && text.at(at) != '\r')
                    text[at] = ' ';
                ++at;
            }
            for (int end = 0; end < 2 && at < n; ++end)
                text[at++] = ' ';
        } else {
            if ((byte == '}' || byte == ']') && openComma >= 0)
                text[openComma] = ' ';
            if (byte == ',')
                openComma = at;
            else if (!isBlank(byte))
                openComma = -1;
            ++at;
        }
    }
    return text;
}

} // namespace textfile
