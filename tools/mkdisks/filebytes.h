// Reading a whole file, the one way mkdisks reads its inputs and its disks.
#pragma once
#include <filesystem>
#include <string>

// The bytes of a regular file; false for anything else (a folder, a device, a file
// that cannot be read), so that a folder never reads as an empty file.
bool ReadFileBytes(const std::filesystem::path& path, std::string* bytes);

// Where the disk file `name` (as SETUP.INF names it: code page 1252, "\"-separated)
// lies in the disk folder `disk` on this computer, whose file names are Unicode: a
// name with "é" is "é" there, for Windows and Wine to find, not its byte 0xE9.
std::filesystem::path OnDisk(const std::filesystem::path& disk, const std::string& name);
