// Reading a whole file, the one way mkdisks reads its inputs and its disks.
#pragma once
#include <filesystem>
#include <string>

// The bytes of a regular file; false for anything else (a folder, a device, a file
// that cannot be read), so that a folder never reads as an empty file.
bool ReadFileBytes(const std::filesystem::path& path, std::string* bytes);
