#pragma once

#include <QString>

// The folder an install of this build puts the program into.
QString compiledInstallFolder();

// Where the program keeps its files (favourites, playlists, the skin, the
// source list and the settings). A portable copy, or one run from its build
// folder, keeps them beside the executable as it always has; an installed
// copy keeps them in the user's data folder, also when its folder could be
// written (by root). Decided once at start.
struct DataLocation
{
    QString folder;       // where the files live; empty when neither folder can be used
    bool portable = true; // true when that is the program folder

    // `userDataFolder` is made when it is needed and missing. A program
    // folder that isInstalledFolder() names is never used.
    static DataLocation choose(const QString &programFolder, const QString &userDataFolder,
                               const QString &installFolder = compiledInstallFolder());
    // The same, with the system's user data folder
    // (QStandardPaths::AppDataLocation, on Linux ~/.local/share/Morlavi).
    static DataLocation choose(const QString &programFolder);
};

// True for a folder a copy is installed to: `installFolder` itself, or any
// folder in /usr or /opt (links followed).
bool isInstalledFolder(const QString &folder, const QString &installFolder = compiledInstallFolder());

// True when a file can be made in `folder` (tried, not guessed from the
// permission bits, which do not bind every user alike).
bool isWritableFolder(const QString &folder);
