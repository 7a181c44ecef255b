// The XML answers of the collection API, search and detail, on any bytes.
#include "sources/api/apidetail.h"
#include "sources/api/apisearch.h"
#include "sources/api/apivalues.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>

#include "apicheck.h"

using namespace Qt::Literals::StringLiterals;
using namespace sources;

namespace {

const QString kApi = u"http://api1.example/api.php/provide/vod/at/xml/"_s;

// The texts of the play groups (rss/list/video/dl/dd) of the answer's first
// video, read token by token; nothing when the bytes are no answer: not an
// <rss> document, or broken before its first video has ended.
// Set when the document nests deeper than the reference follows: the parser
// refuses answers nested past its own limit, so the two are not compared.
bool g_tooDeep = false;

std::optional<QStringList> referencePlayGroups(const QByteArray &bytes)
{
    g_tooDeep = false;
    static const QStringList kVideo{u"rss"_s, u"list"_s, u"video"_s};
    static const QStringList kGroup{u"rss"_s, u"list"_s, u"video"_s, u"dl"_s, u"dd"_s};
    QXmlStreamReader xml(bytes);
    QStringList path;
    QStringList groups;
    bool inGroup = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            path.append(xml.name().toString());
            if (path.size() > 32) {
                g_tooDeep = true;
                return std::nullopt;
            }
            if (path.size() == 1 && path.first() != u"rss"_s)
                return std::nullopt;
            if (path == kGroup) {
                groups.append(QString());
                inGroup = true;
            }
            break;
        case QXmlStreamReader::EndElement:
            // The reading ends with the first video, or with the document's
            // element when it holds none.
            if (path == kVideo || path.size() == 1)
                return groups;
            if (path == kGroup)
                inGroup = false;
            path.removeLast();
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            if (inGroup)
                groups.last() += xml.text();
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return std::nullopt;
    return groups;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const SearchAnswer search = parseXmlSearch(bytes, kApi);
    checkSearchAnswer(search, kApi);

    const DetailAnswer detail = parseXmlDetail(bytes);
    checkDetailAnswer(detail);
    const std::optional<QStringList> groups = referencePlayGroups(bytes);
    // The parser also reads an answer after blanks or a byte-order mark,
    // which the reference's reader refuses: those are not compared either.
    const bool blankFirst =
        !bytes.isEmpty() && (QByteArrayView(" \t\r\n").contains(bytes.front()) || bytes.front() == '\xEF');
    check(g_tooDeep || blankFirst || detail.isApiAnswer() == groups.has_value());
    if (groups && detail.isApiAnswer())
        checkEntriesFromGroups(detail.page, *groups);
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
