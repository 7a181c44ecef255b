#pragma once

#include <QString>

// Percent-encodes every character above 127 as its UTF-8 bytes (upper-case
// hex). ASCII characters, control characters included, pass unchanged.
// A valid surrogate pair is written as its four-byte UTF-8 form; a lone
// surrogate unit is written by the three-byte rule like any other unit.
QString UrlEncodeUtf8(const QString &text);
