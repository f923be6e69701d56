// Lays the product out on disks: DISK1 with SETUP.EXE, SETUP.LST and SETUP.INF plain,
// UNSQZ.XXX (the library, SZDD) and the system files (packed for UNSQZ); then the
// components' files in manifest order, each on the first disk from the current one
// where it fits, packed where that saves space. Nothing of the build's own time goes
// into the output: the same input gives the same bytes.
#pragma once
#include <ostream>
#include <string>

#include "manifest.h"

struct DiskSummary {
  int files = 0;
  unsigned long long bytesIn = 0;
  unsigned long long bytesOnDisks = 0;
  int disks = 0;
};

// Writes DISK1, DISK2, ... under `outDir` (replacing earlier ones), a line per disk to
// `progress`; false with the reason in `error`.
bool BuildDisks(const Manifest& manifest, const std::string& outDir, std::ostream& progress,
                DiskSummary* summary, std::string* error);
