#pragma once

#include <QString>

// Where the program keeps its files (favourites, playlists, the skin, the
// source list and the settings). A portable copy, or one run from its build
// folder, keeps them beside the executable as it always has; an installed
// copy, whose folder the user cannot write, keeps them in the user's data
// folder. Decided once at start.
struct DataLocation
{
    QString folder;       // where the files live; empty when neither folder can be used
    bool portable = true; // true when that is the program folder

    // `userDataFolder` is made when it is needed and missing.
    static DataLocation choose(const QString &programFolder, const QString &userDataFolder);
    // The same, with the system's user data folder
    // (QStandardPaths::AppDataLocation, on Linux ~/.local/share/Morlavi).
    static DataLocation choose(const QString &programFolder);
};

// True when a file can be made in `folder` (tried, not guessed from the
// permission bits, which do not bind every user alike).
bool isWritableFolder(const QString &folder);
