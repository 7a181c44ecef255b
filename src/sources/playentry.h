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
    // it. Nothing for a line without "$". fromLine and cutSitePiece read
    // through it.
    static std::optional<std::pair<QStringView, QStringView>> cutAtDollar(QStringView line);

    // A piece of a site's play string, as the site writes it.
    struct SitePiece
    {
        QStringView label;
        QStringView address;
        QStringView flag; // the name of the piece's group, or nothing
    };
    // Reads a site's piece "label$address", or "label$address$flag"
    // ("第01集$https://v.example/index.m3u8$zuidam3u8"): the text after the
    // second "$" is a flag when it holds no ":" and no "/", and is then not
    // part of the address. All other text after the first "$" is the address,
    // "$" and all. Nothing for a piece without "$".
    static std::optional<SitePiece> cutSitePiece(QStringView piece);
};
