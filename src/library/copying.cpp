/*
 * Cuts the address out of a play entry line through PlayEntry and builds the caption of the update
 * line.
 */
#include "copying.h"

#include "sources/playentry.h"

using namespace Qt::Literals::StringLiterals;

namespace copying {

std::optional<QString> playEntryAddress(const QString &line)
{
    std::optional<PlayEntry> entry = PlayEntry::fromLine(line);
    // A line PlayEntry cannot read has no address.
    if (!entry)
        return std::nullopt;
    return std::move(entry->address);
}

QString updateCaption(const QString &noticeUrl)
{
    return u"[双击复制地址] 更新地址:"_s + noticeUrl;
}

} // namespace copying
