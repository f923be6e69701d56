// The install run from the main window: the destination and options dialogs with
// going back and aborting, the engine's copy, the Start-menu icons and the last offer
// to open the help file; then the main window closes.
#pragma once
#include "classlib.h"

void RunInstallation(CWnd* mainWindow);
