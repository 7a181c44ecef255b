// The JSON answers of the collection API, search and detail, on any bytes;
// and the synopsis reduction on any text.
#include "sources/api/apidetail.h"
#include "sources/api/apisearch.h"
#include "sources/api/htmltext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "apicheck.h"

using namespace Qt::Literals::StringLiterals;
using namespace sources;

namespace {

const QString kApi = u"http://api0.example/api.php/provide/vod/"_s;

// The rows a plain reading of the list gives: one per item with an id.
qsizetype referenceRowCount(const QJsonDocument &document)
{
    qsizetype n = 0;
    const QJsonArray list = document.object().value(u"list"_s).toArray();
    for (const QJsonValue &item : list) {
        const QJsonValue id = item.toObject().value(u"vod_id"_s);
        if ((id.isString() && !id.toString().trimmed().isEmpty()) || id.isDouble())
            ++n;
    }
    return n;
}

// The play groups of the answer's first item, as a plain reading of the
// document gives them.
QStringList referencePlayGroups(const QJsonDocument &document)
{
    const QJsonValue play = document.object().value(u"list"_s).toArray().at(0).toObject().value(u"vod_play_url"_s);
    return play.isString() ? play.toString().split(u"$$$"_s) : QStringList();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const SearchAnswer search = parseJsonSearch(bytes, kApi);
    checkSearchAnswer(search, kApi);
    if (search.isApiAnswer()) {
        const qsizetype expected = referenceRowCount(QJsonDocument::fromJson(bytes));
        check(search.rows.size() == qMin(expected, kMaxAnswerRows));
        check(search.truncated == (expected > kMaxAnswerRows));
    }

    const DetailAnswer detail = parseJsonDetail(bytes);
    checkDetailAnswer(detail);
    if (detail.isApiAnswer())
        checkEntriesFromGroups(detail.page, referencePlayGroups(QJsonDocument::fromJson(bytes)));
    if (dialectOfAnswer(bytes) == SourceType::Json)
        check(parseApiDetail(bytes).page == detail.page);

    // The synopsis reduction only ever drops and shortens.
    const QString text = QString::fromUtf8(bytes);
    const QString plain = htmlToPlainText(text);
    check(plain.size() <= text.size());
    check(!plain.contains(u"\n\n"_s) && plain == plain.trimmed());
    return 0;
}
