#pragma once

#include <QByteArray>
#include <QString>

class ProgramFolder;

// The skin kit: a plug-in library that draws all windows of the program
// with a skin file. The library's bytes are loaded from a private copy (see
// PrivateLibrary), and its SkinH_AttachEx is called with the skin file's path
// and a password (both in the local 8-bit encoding). Returns the kit's
// result, or 0 when the library cannot be loaded or has no such operation.
int attachSkin(const QByteArray &library, const QString &skinFile, const QString &password = {});

// Applies the skin file (a style sheet, read as UTF-8) to the whole program
// without the plug-in, as the kit would. Returns 1 when applied, else 0.
int applySkinSheet(const QString &skinFile);

// The skin of the program folder: uses the folder's skin kit only once it
// holds exactly the program's own bytes (written or replaced first where
// needed), and then loads those bytes from a private copy, so that the file
// in the folder is never loaded and stays as it is. A kit that is not the
// program's own is never loaded; the skin file is then applied without it,
// as it is when the private copy cannot be loaded. A program that carries no
// kit shows without a skin.
void applyFolderSkin(const ProgramFolder &folder);
