/*
 * Builds the site address, search form address and form body of each engine from kEngineTable, and
 * picks the engine for a link. The lookups by index check the index first, so one outside the
 * table gives empty text.
 */
#include "engines.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool isEngine(int engine)
{
    return engine >= 0 && engine < kEngineCount;
}

} // namespace

QString siteAddress(int engine)
{
    if (!isEngine(engine))
        return {};
    return QString::fromUtf16(kEngineTable[engine].site);
}

QString searchFormAddress(int engine)
{
    if (!isEngine(engine))
        return {};
    return siteAddress(engine) + u"/index.php?m=vod-search"_s;
}

QString requestBody(int engine, const QString &encodedKeyword)
{
    if (!isEngine(engine))
        return {};
    QString body = u"wd="_s + encodedKeyword;
    if (kEngineTable[engine].submitField)
        body += u"&submit=search"_s;
    return body;
}

int GetEngineIndex(const QString &link)
{
    for (int engine = 0; engine < kEngineCount; ++engine) {
        // The first engine in index order whose address the link holds wins; a link holding none
        // falls to engine 0, as one naming engine 0 does.
        if (link.contains(QStringView(kEngineTable[engine].site)))
            return engine;
    }
    return 0;
}
