#pragma once

// Starts the program: the application object, the main window, the event loop.
int runMorlavi(int argc, char *argv[]);
