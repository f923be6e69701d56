// An earlier installation of the product, as the engine finds it (engine/update.h):
// asked once, when the destination is first proposed. Its folder then takes the place
// of the product file's guesses, its components are ticked (a component new in this version as the product file says),
// and the destination
// dialog says which version is there. An engine without the lookup knows of none.
#pragma once
#include <cstdint>

#include "update.h"

struct EarlierState {
  int16_t found = kNoEarlier;  // or how its version stands to this setup's
  char folder[kEarlierFolderSize] = "";
  char version[kEarlierVersionSize] = "";
};

// The earlier installation (looked for at the first call, after SETUPINITIALIZE).
const EarlierState& Earlier();

// What it had of the section: installed (its log names it), left out, or none at all
// (a component new in this version: its default selection goes).
enum class EarlierSection { Installed, LeftOut, New };
EarlierSection EarlierHasSection(const char* section);

// Whether `folder` (as the destination dialog accepted it) is the earlier
// installation's, or there is none.
bool IsEarlierFolder(const char* folder);

// After a GOSETUP that did not end complete: whether it was stopped and left the folder
// as it was (an engine without LEFTASITWAS: no).
bool LeftAsItWas();
