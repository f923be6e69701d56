// The engine's path rules: which texts MAIN may use as its destination directory,
// how a typed text is reshaped into one, files, drives and free space.
//
// A destination directory (ISFILENAME) is a drive letter, a colon and a backslash,
// then parts separated by backslashes, each a bare file name (no wildcard, control or
// reserved character, no "." or "..", no device name, no trailing dot or blank), and a
// final backslash; at most 159 characters (what MAIN's field holds). Its drive exists,
// every directory above the last one exists, and the last one is a directory or does
// not exist yet (the copy creates it).
//
// FORMATFILENAMEVALID trims blanks, turns "/" into "\", drops reserved and control
// characters (a colon is kept only after the drive letter), drops empty, "." and ".."
// parts (a path never climbs), trims each part's leading blanks and trailing dots and
// blanks, and ends the result with one backslash. A text that has no drive stays
// without one, so ISFILENAME still refuses it.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

constexpr size_t kMaxDestination = 159;

bool IsDestinationSyntax(const std::string& path);  // the form alone, no disk access
bool IsUsableDestination(const std::string& path);  // the form and the directories
std::string MakeDestinationValid(const std::string& path);

// A full path on a network share: "\\SERVER\SHARE\..." (not the "\\?\" or "\\.\" forms).
bool IsUncPath(const char* path);
// 1 for A: ... 26 for Z:, 0 without a drive letter.
int16_t DriveOf(const char* path);
// Free K on the drive, at most 2^31 - 1; 0 when the drive cannot be asked.
int32_t FreeKilobytes(int16_t drive);

bool IsFile(const std::string& path);
// A junction, symbolic link or mount point (the entry itself, not what it points to).
bool IsLink(const std::string& path);
// The first folder from `root` down to `folder` (`root` itself included; both end in a
// backslash, `folder` inside `root`) that is a link, without its backslash; empty when
// there is none. The walk ends at the first folder that does not exist.
std::string FirstLinkBelow(const std::string& root, const std::string& folder);
bool IsDirectory(const std::string& path);
// The directory part of a path, up to and including its last backslash.
std::string DirectoryOf(const std::string& path);
std::string WindowsDir();  // with a trailing backslash
// An existing file opened to be read through, shared with other readers only;
// INVALID_HANDLE_VALUE when it cannot be. Every file the engine reads (a disk's file, a
// script, a journal) is opened as itself, never through a link (a link at its name is
// refused: ERROR_CANT_ACCESS_FILE), and lends the server of a share it lies on an
// identification only: a link on the way that names another computer gets no token of
// the administrator's to act with there.
constexpr DWORD kReadFlags =
    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
HANDLE OpenToRead(const std::string& path);
// The whole file in `out`; false when it cannot be read, is longer than `limit` or
// takes more memory than there is.
bool ReadWholeFile(const std::string& path, uint32_t limit, std::string* out);
// What a script, a log or a journal may take: memory is their only bound (the script
// and the log of 100,000 files take about 7 and 12 MB).
constexpr uint32_t kLongestRecord = 1u << 30;
