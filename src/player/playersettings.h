#pragma once

#include "text/expected.h"

#include <QString>

class AppSettings;

// The player part of the settings file:
//
//   [player]
//   program=mpv
//   arguments={url}
//
//   [play]
//   strip_ads=true
//
// `program` is a name looked up on PATH or a full path; empty means the
// system's default handler for the address. `arguments` is split like a
// command line; "{url}" in it stands for the address or the playlist file.
// `strip_ads` sends m3u8 addresses through the playlist server, which takes
// the inserted ads out (on unless the file says false).
struct PlayerSettings
{
    QString program;
    QString arguments = QStringLiteral("{url}");
    bool stripAds = true;

    bool usesDefaultHandler() const { return program.trimmed().isEmpty(); }

    friend bool operator==(const PlayerSettings &, const PlayerSettings &) = default;
};

namespace playersettings {

inline constexpr char16_t kSection[] = u"player";
inline constexpr char16_t kPlaySection[] = u"play";

// The player part of `settings`; missing keys give the defaults.
PlayerSettings read(const AppSettings &settings);
// Puts the player part into `settings` (written by AppSettings::save).
void store(AppSettings &settings, const PlayerSettings &player);

struct Loaded
{
    PlayerSettings player;
    QString notice; // one line when the file was damaged, else empty
};

// Reads the player part of the settings file at `iniPath`.
Loaded load(const QString &iniPath);
// Writes the player part (both sections) into the settings file at `iniPath`, keeping every
// other section as it was.
Expected<void> save(const QString &iniPath, const PlayerSettings &player);

} // namespace playersettings
