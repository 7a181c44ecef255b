#pragma once

#include "text/expected.h"

#include <QString>

namespace library_detail {

// A short Chinese cause for a failed write of `path`, found by looking at the
// file and its folder after the failure; falls back to the writer's own reason.
QString whyWriteFailed(const QString &path, const Failure &failure, bool replacing);

// Whether the file or folder at `path` exists and no write bit of its mode is
// set. Root could write it all the same; the library leaves it alone, as
// every other user has to.
bool markedReadOnly(const QString &path);

} // namespace library_detail
