/*
 * Turns HTML text into plain lines in two passes. The first pass walks the characters once: it
 * drops tags, with a block tag leaving a line end, decodes character references through
 * decodeReference, and turns carriage returns into line ends. The second pass splits that text at
 * line ends, trims each line and joins the non-empty ones with single line ends. isBlockTag and
 * decodeReference serve the first pass only.
 */
#include "htmltext.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace sources {

namespace {

// The name is only the leading letters and digits after an optional "/", so "br/", "/div" and "p
// class=x" match "br", "div" and "p"; a comment such as "!--" gives an empty name, which matches
// nothing.
bool isBlockTag(QStringView tag)
{
    // `tag` is the text between "<" and ">", "/" included.
    if (tag.startsWith(u'/'))
        tag = tag.sliced(1);
    qsizetype end = 0;
    while (end < tag.size() && tag.at(end).isLetterOrNumber())
        ++end;
    const QStringView name = tag.first(end);
    static constexpr QStringView blocks[] = {u"p",  u"br", u"div", u"li", u"tr", u"h1", u"h2",
                                             u"h3", u"h4", u"h5",  u"h6", u"ul", u"ol", u"table"};
    for (QStringView block : blocks) {
        if (name.compare(block, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The character of a reference such as "amp", "#39" or "#x4E2D"; none for
// one that is not known.
QString decodeReference(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X')
                              ? name.sliced(2).toUInt(&ok, 16)
                              : name.sliced(1).toUInt(&ok, 10);
        // Zero, values above U+10FFFF and surrogate values give nothing, so the "&" stays as
        // written; "#x4E2D" reads base 16 as 0x4E2D and becomes one character.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return {};
        const char32_t character = code;
        return QString::fromUcs4(&character, 1);
    }
    static constexpr struct
    {
        QStringView name;
        char16_t character;
    } named[] = {{u"amp", u'&'},   {u"lt", u'<'},    {u"gt", u'>'},     {u"quot", u'"'},
                 {u"apos", u'\''}, {u"nbsp", u' '},  {u"middot", u'·'}, {u"hellip", u'…'},
                 {u"ldquo", u'“'}, {u"rdquo", u'”'}, {u"lsquo", u'‘'},  {u"rsquo", u'’'},
                 {u"mdash", u'—'}, {u"ndash", u'–'}, {u"copy", u'©'},   {u"reg", u'®'}};
    for (const auto &entry : named) {
        if (name == entry.name)
            return QString(QChar(entry.character));
    }
    return {};
}

} // namespace

QString htmlToPlainText(QStringView html)
{
    QString text;
    text.reserve(html.size());
    bool noMoreTagEnds = false; // once no ">" follows, none follows later either
    qsizetype at = 0;
    const qsizetype size = html.size();
    while (at < size) {
        const QChar c = html.at(at);
        // A "<" opens a tag only before a letter, "/" or "!", so "a < b" keeps its "<"; "<br>"
        // finds its ">" and adds one line end.
        if (c == u'<' && !noMoreTagEnds && at + 1 < size
            && (html.at(at + 1).isLetter() || html.at(at + 1) == u'/' || html.at(at + 1) == u'!')) {
            const qsizetype close = html.indexOf(u'>', at + 1);
            // With no ">" after this "<", it stays as text, and the flag stops every later "<"
            // from searching to the end again, which keeps the pass linear.
            if (close < 0) {
                noMoreTagEnds = true;
                text += c;
                ++at;
                continue;
            }
            if (isBlockTag(html.sliced(at + 1, close - at - 1)))
                text += u'\n';
            at = close + 1;
        } else if (c == u'&') {
            // A reference is short: look for its ";" among the next few characters.
            qsizetype end = at + 1;
            // The name may run to at most ten letters, digits or "#"; without a ";" right after
            // it, or for an unknown name, the "&" is copied and the scan resumes at the next
            // character.
            while (end < size && end - at <= 10 && (html.at(end).isLetterOrNumber() || html.at(end) == u'#'))
                ++end;
            const QString decoded =
                end < size && html.at(end) == u';' ? decodeReference(html.sliced(at + 1, end - at - 1)) : QString();
            if (decoded.isEmpty()) {
                text += c;
                ++at;
            } else {
                text += decoded;
                at = end + 1;
            }
        } else {
            // "\r\n" becomes two line ends; the empty line between them is dropped by the second
            // pass.
            text += c == u'\r' ? QChar(u'\n') : c;
            ++at;
        }
    }

    QString plain;
    plain.reserve(text.size());
    qsizetype lineStart = 0;
    // The "<=" also handles the text after the last line end; for empty text, or text ending in
    // "\n", that slice is empty and skipped.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart).trimmed();
        if (!line.isEmpty()) {
            if (!plain.isEmpty())
                plain += u'\n';
            plain += line;
        }
        lineStart = lineEnd + 1;
    }
    return plain;
}

} // namespace sources
