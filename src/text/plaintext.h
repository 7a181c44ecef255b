#pragma once

#include <QString>

namespace text {

// Rich text that shows `plain` exactly as written: every character that
// means something in HTML escaped, line breaks and runs of spaces kept.
// Tooltips (and labels left to guess the format) read any text that looks
// like markup as rich text, so a source named <img src="/dev/zero"> would
// load that file; text from outside (a source's name or address, a page, an
// answer, a file) goes through here before it reaches one. Empty for an
// empty text, so that no empty tooltip shows.
QString shownAsWritten(const QString &plain);

} // namespace text
