// mkdisks --exe: the whole set as one program, the single download users run
// (formats/downloadset.h): the product's DOWNLOAD.EXE with every file of the set's disks
// after it, signed when the disks' programs are.
#pragma once
#include <ostream>
#include <string>

#include "signing.h"

// The set in `outDir` (the disk folders its DISK1\SETUP.INF names) after
// `programs`/DOWNLOAD.EXE, into `exe` (written beside it first, then put in place);
// false with the reason in `error`.
bool WriteDownload(const std::string& outDir, const std::string& programs, const std::string& exe,
                   const SignOptions& sign, std::ostream& progress, std::string* error);

// `program` sealed with the set's part and followed by it: `part` (its files' entries)
// padded to 8 bytes, then the trailer (formats/downloadset.h). Not signed. False when
// the program has no seal to write (a DOWNLOAD.EXE of before the seal, or no program).
bool WithSet(const std::string& program, std::string part, std::string* image);

// The disks a download written so holds, unpacked into the folder `into` (each file
// under its Unicode name there); false with the reason in `error` when it is no sound
// download (cut short, changed, no seal, a seal of other disks, or no download at all).
bool UnpackDownload(const std::string& exe, const std::string& into, std::string* error);
