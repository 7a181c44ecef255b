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
// The main window, loaded and shown, freed when it is closed.
FrmMain *openMainWindow(const QString &programFolder);
