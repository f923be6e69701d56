// What an installation keeps of the setup that made it, for its repairs: the engine
// (this INSTENG.DLL, as staged) and the script it ran (SETUP.INF, the bytes it read), in
// the folder `~SETUP\` of the log's folder (the administrators', made with the
// protected DACL and held while the run writes there). Each is written under a
// temporary name of the journal's, read back through that handle, and moved into place
// as an installed file is (what stood there set aside, so a rollback puts it back); the
// log names each with an ENGINE line (size, CRC-32, SHA-256). A repair later loads
// only these, by full path, and takes nothing but checked bytes from the disks.
#pragma once
#include <windows.h>

#include <string>

#include "destination.h"
#include "journal.h"
#include "setuplog.h"

constexpr char kKeptFolder[] = "~SETUP\\";
constexpr size_t kKeptFiles = 2;  // the lines KeepEngine adds to the log

// Keeps both into `logFolder` + kKeptFolder, from the `kept`-th on (counted up as each
// is kept, so that a Retry goes on where it stopped); false with the file that could
// not be written in `failed` (its error the last one).
bool KeepEngine(const std::string& logFolder, Journal& journal, Destinations& destinations, SetupLog* log,
                int* kept, std::string* failed);
