#pragma once

#include <QString>

class ProgramFolder;

// The skin kit: a plug-in library that draws all windows of the program
// with a skin file. The library is loaded from `libraryPath` at the first
// call, and its SkinH_AttachEx is called with the skin file's path and a
// password (both in the local 8-bit encoding). Returns the kit's result, or 0
// when the library cannot be loaded or has no such operation.
int attachSkin(const QString &libraryPath, const QString &skinFile, const QString &password = {});

// Applies the skin file (a style sheet, read as UTF-8) to the whole program
// without the plug-in, as the kit would. Returns 1 when applied, else 0.
int applySkinSheet(const QString &skinFile);

// The skin of the program folder: loads the folder's skin kit only once it
// holds exactly the program's own bytes (written or replaced first where
// needed). A kit that is not the program's own is never loaded; the skin
// file is then applied without it. A program that carries no kit shows
// without a skin.
void applyFolderSkin(const ProgramFolder &folder);
