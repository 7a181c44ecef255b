// The XML answers of the collection API, search and detail, on any bytes.
#include "sources/apidetail.h"
#include "sources/apisearch.h"

#include <QString>

#include "fuzzcheck.h"

using namespace Qt::Literals::StringLiterals;
using namespace sources;

namespace {

const QString kApi = u"http://api1.example/api.php/provide/vod/at/xml/"_s;

void checkEntries(const QStringList &source)
{
    check(source.size() <= kMaxPlayEntries);
    for (const QString &entry : source) {
        const qsizetype dollar = entry.indexOf(u'$');
        check(dollar > 0 && dollar + 1 < entry.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const SearchAnswer search = parseXmlSearch(bytes, kApi);
    check(search.rows.size() <= kMaxAnswerRows);
    check(search.pageCount >= 0);
    if (!search.isApiAnswer())
        check(search.rows.isEmpty() && search.pageCount == 1 && !search.truncated);
    for (const ResultRow &row : search.rows)
        check(row.link.startsWith(kApi + u"?ac=videolist&ids="_s) && row.link.size() > kApi.size() + 18);

    const DetailAnswer detail = parseXmlDetail(bytes);
    checkEntries(detail.page.source1);
    checkEntries(detail.page.source2);
    if (!detail.isApiAnswer())
        check(detail.title.isEmpty() && detail.page == DetailPage{});
    // Not XML by its first byte: the sniffing opener refuses it.
    if (!dialectOfAnswer(bytes))
        check(!parseApiDetail(bytes).isApiAnswer());
    return 0;
}
