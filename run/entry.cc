#include <windows.h>

#include "run/fix_run.h"

// The command line and the show-window value are not used: the run is the same
// however the program is started.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return runFix(); }
