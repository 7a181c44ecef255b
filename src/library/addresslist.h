#pragma once

#include <QString>
#include <QStringList>

namespace copying {

// "复制全部地址": the addresses of the play entries `entries`, one per line
// (LF between them, none after the last) in list order. Entries without an
// address (no "$", or nothing after it) are left out; each address is cut
// exactly as a double-click copies it.
QString allAddresses(const QStringList &entries);

} // namespace copying
