#include "searchsettings.h"

#include "player/appsettings.h"

using namespace Qt::Literals::StringLiterals;

namespace searchsettings {

namespace {

const QString kSection = u"search"_s;
const QString kMerge = u"merge"_s;

} // namespace

bool readMerge(const QString &settingsFile)
{
    return AppSettings(settingsFile).flag(kSection, kMerge, false);
}

Expected<void> saveMerge(const QString &settingsFile, bool merge)
{
    // Read afresh: the settings window may have written the file since.
    AppSettings settings(settingsFile);
    settings.setFlag(kSection, kMerge, merge);
    return settings.save();
}

} // namespace searchsettings
