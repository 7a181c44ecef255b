/*
 * Keeps the play mode as "mode" in [play]. Only the text "external" gives External; a missing key
 * or any other text gives BuiltIn, and save writes "builtin" for it.
 */
#include "playmode.h"

#include "appsettings.h"

using namespace Qt::Literals::StringLiterals;

namespace playmode {

PlayMode load(const QString &iniPath)
{
    const AppSettings settings(iniPath);
    return settings.text(u"play"_s, u"mode"_s) == u"external"_s ? PlayMode::External : PlayMode::BuiltIn;
}

Expected<void> save(const QString &iniPath, PlayMode mode)
{
    AppSettings settings(iniPath);
    settings.setText(u"play"_s, u"mode"_s, mode == PlayMode::External ? u"external"_s : u"builtin"_s);
    return settings.save();
}

} // namespace playmode
