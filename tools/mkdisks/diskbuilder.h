// Lays the product out on disks: DISK1 with SETUP.EXE, SETUP.LST and SETUP.INF plain,
// UNSQZ.XXX (the library, SZDD) and the system files (packed for UNSQZ); then the
// components' files in manifest order, each on the first disk from the current one
// where it fits, packed where that saves space. Nothing of the build's own time goes
// into the output: the same input gives the same bytes.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "manifest.h"

struct DiskSummary {
  int files = 0;
  unsigned long long bytesIn = 0;
  unsigned long long bytesOnDisks = 0;
  int disks = 0;
  std::string architecture;  // of the set's programs: "x86", "x86-64"
  // What may be meant but looks wrong in the files: "MANIFEST:LINE: FILE: why".
  std::vector<std::string> warnings;
};

// Writes DISK1, DISK2, ... under `outDir`, a line per disk to `progress`; false with
// the reason in `error` (naming the manifest's line where there is one). The set is
// built in a folder of its own beside the output and put in place only once it is
// whole; it replaces the DISKn folders of the set that mkdisks made there before (as
// its DISK1\SETUP.INF declares them) and nothing else: a failure leaves the earlier
// set as it was, and a DISKn folder mkdisks did not make is never removed.
bool BuildDisks(const Manifest& manifest, const std::string& outDir, std::ostream& progress,
                DiskSummary* summary, std::string* error);
