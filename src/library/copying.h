#pragma once

#include <QString>

#include <optional>

// What a double-click copies: the address of a play entry, or the update
// address shown in the hint label of the search page.
namespace copying {

// The caption of the hint label until a newer version is announced.
inline constexpr char16_t kHintCaption[] = u"提示：搜索资源 > 选择资源双击解析";

// The address of a play entry (label + "$" + address): the text between the
// first "$" and the second "$" or the end of the line. Nothing for a line
// without "$"; a line ending in its first "$" gives an empty address.
std::optional<QString> playEntryAddress(const QString &line);

// The hint label's caption once an update at `noticeUrl` is announced.
QString updateCaption(const QString &noticeUrl);

} // namespace copying
