/*
 * Joins the addresses copying::playEntryAddress cuts from each entry; entries it rejects or that
 * give an empty address are skipped.
 */
#include "addresslist.h"

#include "copying.h"

namespace copying {

QString allAddresses(const QStringList &entries)
{
    QStringList addresses;
    addresses.reserve(entries.size());
    for (const QString &entry : entries) {
        std::optional<QString> address = playEntryAddress(entry);
        if (address && !address->isEmpty())
            addresses.append(std::move(*address));
    }
    return addresses.join(u'\n');
}

} // namespace copying
