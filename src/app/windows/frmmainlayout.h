#pragma once

#include "controls/twips.h"

#include <span>

// The main window as drawn, in twips: one line per control, by object name.
// The first line is the inner area of the window itself.
std::span<const Placement> frmMainLayout();
