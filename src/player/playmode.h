#pragma once

#include "text/expected.h"

#include <QString>

// Where "播放" plays, kept in the settings file as
//
//   [play]
//   mode=builtin|external
//
// builtin: the program's own player window; external: the program set on the
// player page. Missing or unknown means builtin (which falls back to the
// external player when it cannot be loaded).
enum class PlayMode { BuiltIn, External };

namespace playmode {

PlayMode load(const QString &iniPath);
// Writes the mode, keeping every other setting as it was.
Expected<void> save(const QString &iniPath, PlayMode mode);

} // namespace playmode
