// The XML answers of the collection API, search and detail, on any bytes.
#include "sources/api/apidetail.h"
#include "sources/api/apisearch.h"
#include "sources/api/apivalues.h"

#include <QString>
#include <QXmlStreamReader>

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

    // The text of the first element, read in a loop, is what the reader's
    // own recursive read gives, as long as it nests no deeper than allowed
    // (only then is the recursive read safe to run at all).
    QXmlStreamReader looped(bytes);
    if (looped.readNextStartElement()) {
        const QString text = xmlElementText(looped);
        const bool tooDeep =
            looped.errorString() == QStringLiteral("elements nested more than %1 levels deep").arg(kMaxXmlFieldDepth);
        if (!tooDeep) {
            QXmlStreamReader recursive(bytes);
            check(recursive.readNextStartElement());
            check(recursive.readElementText(QXmlStreamReader::IncludeChildElements) == text);
            check(recursive.hasError() == looped.hasError());
        }
    }
    return 0;
}
