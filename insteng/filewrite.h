// Puts one file of the script into a file of the target folder: read from the disk,
// expanded (SZDD or UNSQZ) or copied as it is, checked against the script's size and
// CRC-32, and given the script's time.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "setupinf.h"

enum class WriteResult { Ok, ReadFailed, Damaged, WriteFailed, DiskFull, Cancelled };

// Called after each piece written with its byte count; false stops the write
// (Cancelled).
using WriteStep = std::function<bool(uint64_t bytes)>;

// Writes `source`'s content into `destination` (which exists, empty, and is
// overwritten). A result other than Ok leaves `destination` in any state: the caller
// removes it.
WriteResult WriteFileFromDisk(const std::string& source, const InfFile& file, const std::string& destination,
                              const WriteStep& step);

// Reads `path` back: true when its size and CRC-32 are the script's.
bool MatchesScript(const std::string& path, const InfFile& file);

// The script's time (UTC, YYYYMMDDTHHMMSS) as a file time; false when malformed.
bool ScriptTime(const std::string& text, FILETIME* out);
