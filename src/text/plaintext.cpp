/*
 * Wraps HTML-escaped plain text in a pre-wrap paragraph; an empty input gives an empty result.
 */
#include "plaintext.h"

using namespace Qt::Literals::StringLiterals;

namespace text {

QString shownAsWritten(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    return u"<p style=\"white-space:pre-wrap\">"_s + plain.toHtmlEscaped() + u"</p>"_s;
}

} // namespace text
