// Importing a site list, and reading a proxy setting, on any bytes.
#include "net/proxysetting.h"
#include "sources/siteimport.h"
#include "sources/sourcelist.h"

#include <QByteArray>
#include <QSet>

#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));

    // A list nearly full when the input's length is odd: the cap is met as
    // often as not.
    QList<sources::Source> existing = sources::defaultSources();
    if (size % 2 == 1) {
        for (int i = int(existing.size()); i < sources::kMaxSources - 3; ++i)
            existing.append({QStringLiteral("k%1").arg(i), QString(), sources::SourceType::Json, 0,
                             QStringLiteral("http://k%1.example/api.php").arg(i), true});
    }
    const Expected<sources::ImportResult> imported = sources::importSites(input, existing);
    if (imported) {
        const sources::ImportResult &result = imported.value();
        // Never beyond the cap; keys unique among all; every new source is
        // one the list file takes back.
        check(existing.size() + result.sources.size() <= sources::kMaxSources);
        check(result.duplicates >= 0 && result.unsupported >= 0 && result.leftOut >= 0);
        QSet<QString> keys;
        for (const sources::Source &source : existing)
            keys.insert(source.key);
        for (const sources::Source &source : result.sources) {
            check(!keys.contains(source.key));
            keys.insert(source.key);
            check(sources::sourceProblem(source).isEmpty());
        }
        const auto read = sources::parseSourceList(sources::sourceListBytes(existing + result.sources));
        check(read.has_value() && read.value() == existing + result.sources);
    }

    // The first three lines as type, host and port: a setting is either
    // refused with a reason or one whose port and host make sense.
    const QList<QByteArray> lines = input.left(4096).split('\n');
    const net::ProxyFields fields{QString::fromUtf8(lines.value(0)), QString::fromUtf8(lines.value(1)),
                                  QString::fromUtf8(lines.value(2))};
    const Expected<net::ProxySetting> setting = net::proxySettingFrom(fields);
    if (!setting) {
        check(!setting.error().reason.isEmpty());
    } else if (setting.value().kind == net::ProxySetting::Kind::Http
               || setting.value().kind == net::ProxySetting::Kind::Socks5) {
        check(setting.value().port > 0);
        check(!setting.value().host.isEmpty());
    }
    return 0;
}
