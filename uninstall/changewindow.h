// The entry's window (Change in Programs and Features): the installation's components
// as check boxes, ticked as installed, each with its size, the room the components
// ticked anew need and the drive's free space, as the options dialog of the setup shows
// them; Change, Repair... and Cancel. English or French, as the installation was.
#pragma once
#include <windows.h>

#include "uninstallres.h"

struct ChangeRows {
  int count;  // at most kChangeRows
  const char* description[kChangeRows];
  long sizeK[kChangeRows];
  bool installed[kChangeRows];
  bool wanted[kChangeRows];  // filled by the window
  char drive[4];             // "C:\"
};

enum class ChangeAnswer { Change, Repair, Cancel };

// Change only when the ticks differ from what is installed, one at least ticked, and
// the drive has room for the components added (else the administrator is told).
ChangeAnswer AskChange(ChangeRows* rows);
