#pragma once

#include <QString>

// The skin kit: a plug-in library that draws all windows of the program
// with a skin file. The library is loaded from `libraryPath` at the first
// call, and its SkinH_AttachEx is called with the skin file's path and a
// password (both in the local 8-bit encoding). Returns the kit's result, or 0
// when the library cannot be loaded or has no such operation.
int attachSkin(const QString &libraryPath, const QString &skinFile, const QString &password = {});
