/*
 * Maps PlayerSettings onto the [player] and [play] sections of the settings file. read and store
 * work on an AppSettings already open; load and save open the file at a path, and save writes it
 * back.
 */
#include "playersettings.h"

#include "appsettings.h"

using namespace Qt::Literals::StringLiterals;

namespace playersettings {

namespace {
const QString kProgram = u"program"_s;
const QString kArguments = u"arguments"_s;
const QString kStripAds = u"strip_ads"_s;
QString section()
{
    return QString::fromUtf16(kSection);
}
QString playSection()
{
    return QString::fromUtf16(kPlaySection);
}
} // namespace

PlayerSettings read(const AppSettings &settings)
{
    PlayerSettings player;
    // Trimmed, so a program of only spaces reads as empty, which means the default handler.
    player.program = settings.text(section(), kProgram).trimmed();
    // The struct's defaults are the fallbacks, so a missing key keeps "{url}" and stripAds true.
    player.arguments = settings.text(section(), kArguments, player.arguments);
    player.stripAds = settings.flag(playSection(), kStripAds, player.stripAds);
    return player;
}

void store(AppSettings &settings, const PlayerSettings &player)
{
    settings.setText(section(), kProgram, player.program.trimmed());
    settings.setText(section(), kArguments, player.arguments);
    settings.setFlag(playSection(), kStripAds, player.stripAds);
}

Loaded load(const QString &iniPath)
{
    const AppSettings settings(iniPath);
    // The notice is handed on beside the values, which are read even when the file was damaged.
    return {read(settings), settings.notice()};
}

Expected<void> save(const QString &iniPath, const PlayerSettings &player)
{
    AppSettings settings(iniPath);
    store(settings, player);
    return settings.save();
}

} // namespace playersettings
