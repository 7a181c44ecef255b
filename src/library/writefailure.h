#pragma once

#include "text/expected.h"

#include <QString>

namespace library_detail {

// A short Chinese cause for a failed write of `path`, found by looking at the
// file and its folder after the failure; falls back to the writer's own reason.
QString whyWriteFailed(const QString &path, const Failure &failure, bool replacing);

} // namespace library_detail
