/*
 * Builds each engine's site address from its index, and finds an engine by looking for that
 * address inside a link.
 */
#include "engines.h"

using namespace Qt::Literals::StringLiterals;

QString siteAddress(int engine)
{
    // An index outside 0 to kEngineCount - 1 gives empty text.
    if (engine < 0 || engine >= kEngineCount)
        return {};
    return u"http://zy"_s + QString::number(engine) + u".example"_s;
}

int GetEngineIndex(const QString &link)
{
    for (int engine = 0; engine < kEngineCount; ++engine) {
        if (link.contains(siteAddress(engine)))
            return engine;
    }
    // A link that matches no engine also gives 0.
    return 0;
}
