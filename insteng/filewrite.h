// Puts one file of the script into a file of the target folder: read from the disk,
// expanded (SZDD or UNSQZ) as a stream or copied as it is, checked against the
// script's size and CRC-32, and given the script's time. Memory stays fixed whatever
// the disk's file says: its output stops as soon as it would pass the script's size.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "readahead.h"
#include "setupinf.h"
#include "sha256.h"

enum class WriteResult { Ok, ReadFailed, Damaged, WriteFailed, DiskFull, Cancelled };

// Called after each piece written with its byte count; false stops the write
// (Cancelled).
using WriteStep = std::function<bool(uint64_t bytes)>;

// Writes `source`'s content into the empty file open as `destination` (for reading and
// writing), a packed file expanded by `readAhead`'s thread, and every file of a `slow`
// disk (a drive that is not fixed) read there, so that the window answers meanwhile. A result other than Ok leaves it
// in any state: the caller removes it.
// `sha` gets the SHA-256 of the bytes written.
WriteResult WriteFileFromDisk(const std::string& source, const InfFile& file, HANDLE destination,
                              ReadAhead& readAhead, const WriteStep& step, bool slow,
                              unsigned char sha[kSha256Bytes]);

// Reads the open `file` back from its start: true when its size and CRC-32 are the
// script's; `sha` (when given) gets the SHA-256 of what was read.
bool MatchesScript(HANDLE file, const InfFile& script, unsigned char* sha = nullptr);

// Reads the open `file` from its start: its size, CRC-32 and (when `sha` is given) its
// SHA-256; false when it cannot be read.
bool Measure(HANDLE file, uint64_t* size, uint32_t* crc, unsigned char* sha);

// The script's time (UTC, YYYYMMDDTHHMMSS) as a file time; false when malformed.
bool ScriptTime(const std::string& text, FILETIME* out);
