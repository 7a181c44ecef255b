// The XML answers of the collection API, search and detail, on any bytes.
#include "sources/api/apidetail.h"
#include "sources/api/apisearch.h"

#include <QString>

#include "apicheck.h"

using namespace Qt::Literals::StringLiterals;
using namespace sources;

namespace {

const QString kApi = u"http://api1.example/api.php/provide/vod/at/xml/"_s;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const SearchAnswer search = parseXmlSearch(bytes, kApi);
    checkSearchAnswer(search, kApi);

    const DetailAnswer detail = parseXmlDetail(bytes);
    checkDetailAnswer(detail);
    // Not XML by its first byte: the sniffing opener refuses it.
    if (!dialectOfAnswer(bytes))
        check(!parseApiDetail(bytes).isApiAnswer());
    return 0;
}
