// Importing site lists, on any bytes: hand-written lists with comments, the
// four list forms, and whatever else a file or an address hands over.
#include "sources/siteimport.h"
#include "sources/sourcelist.h"

#include <QSet>
#include <QString>

#include "fuzzcheck.h"

using namespace sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<Source> existing = defaultSources();
    const Expected<ImportResult> result = importSites(bytes, existing);
    if (!result) {
        check(!result.error().reason.isEmpty());
        return 0;
    }
    // Every new source can be used as it stands, and is new beside the list
    // and the sources before it, by key and by address.
    QSet<QString> keys;
    QSet<QString> addresses;
    for (const Source &source : existing) {
        keys.insert(source.key);
        addresses.insert(comparableAddress(source.api));
    }
    for (const Source &source : result.value().sources) {
        check(sourceProblem(source).isEmpty());
        check(!source.name.isEmpty());
        check(!keys.contains(source.key));
        check(!addresses.contains(comparableAddress(source.api)));
        keys.insert(source.key);
        addresses.insert(comparableAddress(source.api));
    }
    check(result.value().duplicates >= 0 && result.value().unsupported >= 0);
    return 0;
}
