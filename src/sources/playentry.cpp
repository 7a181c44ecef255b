/*
 * Cuts play-entry lines at "$". fromLine cuts twice and keeps only the text between the first and
 * the second "$" as the address.
 */
#include "playentry.h"

std::optional<std::pair<QStringView, QStringView>> PlayEntry::cutAtDollar(QStringView line)
{
    const qsizetype dollar = line.indexOf(u'$');
    if (dollar < 0)
        return std::nullopt;
    return std::pair{line.first(dollar), line.sliced(dollar + 1)};
}

std::optional<PlayEntry> PlayEntry::fromLine(QStringView line)
{
    const auto cut = cutAtDollar(line);
    if (!cut)
        return std::nullopt;
    const auto [label, rest] = *cut;
    const auto next = cutAtDollar(rest);
    // For example, "Ep1$u$x" gives the label "Ep1" and the address "u".
    return PlayEntry{label.toString(), (next ? next->first : rest).toString()};
}
