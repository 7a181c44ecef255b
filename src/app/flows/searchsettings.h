#pragma once

#include "text/expected.h"

#include <QString>

// The search's own section of the settings file:
//
//   [search]
//   merge=true
//
// Whether the result list shows hits of the same title as one row (off
// unless set).
namespace searchsettings {

bool readMerge(const QString &settingsFile);
// Writes the choice, keeping every other section of the file as it is now.
Expected<void> saveMerge(const QString &settingsFile, bool merge);

} // namespace searchsettings
