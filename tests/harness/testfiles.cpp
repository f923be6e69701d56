#include "testfiles.h"

#include "crc32.h"
#include "sha256.h"

#include <cstdio>
#include <cstring>

TempDir::TempDir() {
  char base[MAX_PATH] = "";
  GetTempPathA(sizeof base, base);
  static unsigned serial = 0;
  char name[MAX_PATH];
  // The process id keeps test programs running side by side apart, and the serial keeps one
  // program's folders apart: process 1234 starts with lxt1234_1. A name that already exists moves
  // on to the next number; another error ends the search.
  for (;;) {
    snprintf(name, sizeof name, "%slxt%lu_%u\\", base, GetCurrentProcessId(), ++serial);
    if (CreateDirectoryA(name, nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  path_ = name;
}

TempDir::~TempDir() { RemoveTree(path_); }

// `dir` must end in a backslash, because the wildcard is appended directly. A folder that is
// missing or cannot be listed gives no visits.
void ForEachEntry(const std::string& dir, const std::function<void(const WIN32_FIND_DATAA&)>& visit) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((dir + "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0) visit(entry);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

std::string WithBackslash(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

// Works depth first, since RemoveDirectoryA takes only an empty folder. Errors are passed over, so
// an entry that cannot be deleted stays, and its parent folders with it.
void RemoveTree(const std::string& path) {
  const std::string dir = WithBackslash(path);
  ForEachEntry(dir, [&](const WIN32_FIND_DATAA& entry) {
    const std::string full = dir + entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // A link goes as a link: what it points to stays.
      if (!DeleteFileA(full.c_str())) RemoveDirectoryA(full.c_str());
      return;
    }
    // DeleteFileA refuses a read-only file, so the attributes are cleared first.
    SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(full);
    } else {
      DeleteFileA(full.c_str());
    }
  });
  RemoveDirectoryA(dir.c_str());
}

// Replaces an existing file. An empty string makes an empty file without a write, and a short
// write or a failed close counts as failure.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                              &written, nullptr) &&
                                    written == bytes.size());
  return CloseHandle(file) && ok;
}

// A file that cannot be opened reads as "<missing>", which keeps it distinct from an empty one.
// Sharing for writing lets a file be read while another handle has it open for writing.
std::string ReadBytes(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
  CloseHandle(file);
  return bytes;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ProgramDir() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string dir = path;
  // The 1 keeps the backslash, so names can be appended directly: C:\T\A.EXE gives C:\T\.
  return dir.substr(0, dir.find_last_of('\\') + 1);
}

const char* ProgramsArchFlag() { return sizeof(void*) == 8 ? " --allow-x64" : ""; }

std::string Fixture(const std::string& name) { return ProgramDir() + "fixtures\\" + name; }

ULONGLONG WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

// A fixed moment, noon on 15 June 2022 in local time, returned as UTC in the 100-nanosecond units
// that WriteTime and SetWriteTime use. The zero after the month is the day of the week, which the
// conversion ignores.
ULONGLONG LocalNoon() {
  const SYSTEMTIME noon = {2022, 6, 0, 15, 12, 0, 0, 0};
  FILETIME local, utc;
  SystemTimeToFileTime(&noon, &local);
  LocalFileTimeToFileTime(&local, &utc);
  return (static_cast<ULONGLONG>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
}

bool SetWriteTime(const std::string& path, ULONGLONG time) {
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  // The null pointers leave the creation and access times as they are.
  const bool ok = SetFileTime(file, nullptr, nullptr, &ft);
  return CloseHandle(file) && ok;
}

std::string CurrentDir() {
  char dir[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof dir, dir);
  return dir;
}

// The command line is taken by value because CreateProcessA wants a writable buffer. The result is
// the program's exit code, or -1 when it could not be started.
int RunAndWait(std::string commandLine, const std::string& dir) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}

// Looks every 50 ms, so a limit of 120 allows three sleeps (at 0, 50 and 100) before the last
// look.
bool GoneWithin(const std::string& path, int milliseconds) {
  for (int waited = 0; waited < milliseconds && Exists(path); waited += 50) Sleep(50);
  return !Exists(path);
}

std::string UnixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Only Wine's kernel32 exports this function, so the lookup also tells Wine from Windows. The
  // string it returns comes from the process heap and must be freed here.
  auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
  if (!toUnix) return "";
  wchar_t wide[MAX_PATH];
  if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH)) return "";
  char* unix = toUnix(wide);
  if (!unix) return "";
  std::string out = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return out;
}

bool RunUnix(std::string commandLine) {
  return RunAndWait("\"" + ProgramDir() + "unixrun.exe\" " + commandLine) == 0;
}

namespace {

std::string WithoutBackslash(const std::string& path) {
  return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

std::string UnixName(const std::string& path) {
  std::string unix = UnixPath(path);
  while (unix.size() > 1 && unix.back() == '/') unix.pop_back();
  return unix;
}

}  // namespace

// With -n an existing link to a folder is replaced itself; without it, ln would put the new link
// inside that folder.
bool MakeLink(const std::string& link, const std::string& target) {
  const std::string to = UnixName(target), at = UnixName(link);
  if (to.empty() || at.empty() || !RunUnix("Z:\\bin\\ln -sfn \"" + to + "\" \"" + at + "\"")) return false;
  // Wine does not wait for a native program to finish: wait for the link itself.
  const std::string name = WithoutBackslash(link);
  for (int waited = 0; waited < 10000; waited += 20, Sleep(20)) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  }
  return false;
}

void RemoveLink(const std::string& link) {
  const std::string name = WithoutBackslash(link);
  RunUnix("Z:\\bin\\rm -f \"" + UnixName(name) + "\"");
  // Waits up to five seconds for the name to vanish and reports nothing if it does not.
  for (int waited = 0; waited < 5000 && GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; waited += 20) {
    Sleep(20);
  }
}

namespace {

// Whether Wine shows Everyone with the right to write in the folder `path`.
bool EveryoneMayWrite(const std::string& path) {
  // CreateFileA opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE folder = CreateFileA(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  DWORD needed = 0;
  // The first call has no buffer and serves to learn the size; if that stays 0, the answer is
  // false.
  GetKernelObjectSecurity(folder, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::string bytes(needed, '\0');
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  bool writable = false;
  if (needed && GetKernelObjectSecurity(folder, DACL_SECURITY_INFORMATION, &bytes[0], needed, &needed) &&
      GetSecurityDescriptorDacl(&bytes[0], &present, &dacl, &defaulted) && present && dacl) {
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      // Everyone is S-1-1-0, the one well-known SID under the world authority, so comparing the
      // authority is enough to recognise it.
      if (GetAce(dacl, i, reinterpret_cast<void**>(&ace)) && (ace->Mask & FILE_WRITE_DATA) &&
          !std::memcmp(GetSidIdentifierAuthority(&ace->SidStart), &world, sizeof world)) {
        writable = true;
      }
    }
  }
  CloseHandle(folder);
  return writable;
}

}  // namespace

bool SetFolderMode(const std::string& folder, const char* mode) {
  const std::string name = WithoutBackslash(folder), at = UnixName(name);
  if (at.empty() || !RunUnix(std::string("Z:\\bin\\chmod ") + mode + " \"" + at + "\"")) return false;
  // `mode` must be octal digits, of which the last holds the rights of others: 777 ends in 7, and
  // 7 & 2 is set, while 755 ends in 5, and 5 & 2 is 0. The wait below watches this write bit
  // alone.
  const bool writable = (mode[std::strlen(mode) - 1] - '0') & 2;
  for (int waited = 0; waited < 10000; waited += 20, Sleep(20)) {
    if (EveryoneMayWrite(name) == writable) return true;
  }
  return false;
}

// Equal listings give an empty string. Otherwise each name comes after its kind, as in " missing
// A.TXT extra B.TXT"; the second pass is needed for names that only `got` has.
std::string ListingDifferences(const FileListing& want, const FileListing& got) {
  std::string names;
  for (const auto& [name, entry] : want) {
    const auto found = got.find(name);
    if (found == got.end()) names += " missing " + name;
    else if (found->second != entry) names += " changed " + name;
  }
  for (const auto& [name, entry] : got) {
    if (!want.count(name)) names += " extra " + name;
  }
  return names;
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[kSha256Bytes];
  Sha256Of(bytes.data(), bytes.size(), digest);
  char text[kSha256Digits + 1];
  Sha256Text(digest, text);
  return text;
}

std::string Crc32Hex(const std::string& bytes) {
  char text[9];
  Crc32Text(Crc32(bytes), text);
  return text;
}
