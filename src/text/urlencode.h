#pragma once

#include <QString>

// Encodes a keyword for a form body (application/x-www-form-urlencoded):
// ASCII letters, digits and * - . _ stay as they are, a space becomes "+",
// and every other byte of the text's UTF-8 form becomes %XX (upper-case hex).
// A valid surrogate pair is written as its four-byte UTF-8 form; a lone
// surrogate unit is written by the three-byte rule like any other unit.
QString UrlEncodeUtf8(const QString &text);
