#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

// One play entry of a detail page, held in the lists as one line of text:
// label + "$" + address.
struct PlayEntry
{
    QString label;
    QString address;

    // Reads a line: the label is the text before the first "$", the address
    // the text after it up to the next "$" or the end of the line. Nothing for
    // a line without "$"; a line ending in its first "$" has an empty address.
    static std::optional<PlayEntry> fromLine(QStringView line);

    // `line` cut at its first "$": the text before it and all the text after
    // it. Nothing for a line without "$". fromLine reads through it; a site's
    // own "label$address" pieces are cut with it too.
    static std::optional<std::pair<QStringView, QStringView>> cutAtDollar(QStringView line);
};
