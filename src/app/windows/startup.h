#pragma once

class FrmMain;
class QString;

// Starts the program: the application object, the main window, the event loop.
int runMorlavi(int argc, char *argv[]);

// The steps of runMorlavi, for the benchmarks that start the program's window
// exactly as the program does.
//
// Before anything else: how the process keeps its memory.
void setUpProcess();
// The folder the program keeps its files in (favourites, playlists, the skin,
// the source list, morlavi.ini), decided once: the program folder when files
// can be made there, else the user's data folder. When neither can be used a
// message says so and the program goes on with the program folder, where
// each write then reports its failure. Also applies the proxy setting kept
// there, before the first request, and tells the about window the folder.
QString prepareDataFolder(const QString &programFolder);
// The main window, loaded and shown, freed when it is closed. `dataFolder`
// is the folder from prepareDataFolder().
FrmMain *openMainWindow(const QString &dataFolder);
