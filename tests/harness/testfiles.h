// Files and folders for Win32 tests: a private temporary folder per test, byte-exact
// reading and writing, and the fixtures that the build makes beside the test programs.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <string>

// A fresh folder under the temporary directory, removed with everything in it
// (read-only files included) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder with a trailing backslash.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Calls `visit` for each entry of the folder `dir` (with its trailing backslash) but
// "." and "..".
void ForEachEntry(const std::string& dir, const std::function<void(const WIN32_FIND_DATAA&)>& visit);

// The path with a trailing backslash (an empty one stays empty).
std::string WithBackslash(std::string path);

// Files by name, each with what is compared of it (attributes, time, contents).
using FileListing = std::map<std::string, std::string>;
// The names whose entries differ between two listings (" missing A", " changed B",
// " extra C"; "" when none do): a listing holds whole files, too long for a message.
std::string ListingDifferences(const FileListing& want, const FileListing& got);

// Removes a folder tree, clearing read-only attributes on the way.
void RemoveTree(const std::string& path);

bool WriteBytes(const std::string& path, const std::string& bytes);
// The whole file, or "<missing>" when it cannot be read.
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// The SHA-256 of `bytes` as the log writes it (64 lower-case hexadecimal digits).
std::string Sha256Hex(const std::string& bytes);
// The CRC-32 of `bytes` as SETUP.INF and SETUP.LOG write it.
std::string Crc32Hex(const std::string& bytes);

// The folder of the running test program, with a trailing backslash.
std::string ProgramDir();
// What mkdisks is told of this tree's programs: nothing for the x86 tree's, "
// --allow-x64" (with its blank) for the x86-64 tree's.
const char* ProgramsArchFlag();
// A file that the build made into bin\fixtures\.
std::string Fixture(const std::string& name);

// The process's current directory.
std::string CurrentDir();

// The last-write time of a file (0 when it cannot be read), and setting it.
ULONGLONG WriteTime(const std::string& path);
bool SetWriteTime(const std::string& path, ULONGLONG time);
// Noon, local time, of a fixed day (as a file time): an hour either side is the same
// day in every time zone, as installed controls are compared by local date.
ULONGLONG LocalNoon();
constexpr ULONGLONG kFileTimeDay = 24ULL * 3600 * 10000000;
constexpr ULONGLONG kFileTimeHour = 3600ULL * 10000000;

// Starts a program (in `dir` when given) without a console and waits for it, at most
// a minute; its exit code, or -1 when it could not be started.
int RunAndWait(std::string commandLine, const std::string& dir = "");

// Waits up to `milliseconds` for `path` to be gone (what another process removes);
// true once it is.
bool GoneWithin(const std::string& path, int milliseconds);

// Under Wine: the Unix path of a Windows one ("" elsewhere), and a symbolic link at
// `link` to the folder `target` (made by the system's ln; Wine shows it as a reparse
// point). False where it cannot be made.
std::string UnixPath(const std::string& path);
bool MakeLink(const std::string& link, const std::string& target);
// Removes such a link (not what it points to), waiting until it is gone.
void RemoveLink(const std::string& link);
// Gives the folder `folder` Unix mode `mode` ("0777", which Wine reads back as
// "Everyone: Modify"; "0755", as "Everyone: Read and execute"), waiting until Wine
// shows it; false where it cannot be done.
bool SetFolderMode(const std::string& folder, const char* mode);
// Starts a Unix command line (Wine starts native programs given by their Z: path)
// through unixrun.exe beside the test programs; the native program itself is not
// waited for.
bool RunUnix(std::string commandLine);
