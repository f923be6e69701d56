#include "cleanup.h"

#include <sddl.h>

#include <cstdlib>

#include "crc32.h"
#include "dirtree.h"
#include "engine.h"
#include "journal.h"
#include "linktag.h"
#include "removelater.h"
#include "paths.h"
#include "pathchars.h"

namespace {

constexpr char kStagingName[] = "~SETUPS";
constexpr char kHelperFolder[] = "~LXCLEAN";  // under the Windows directory
constexpr char kHelperPrefix[] = "~LC";       // the helper's copies in it
constexpr DWORD kLongestWait = 60 * 60 * 1000;
constexpr DWORD kLoadWait = 30 * 1000;
// Full control for SYSTEM and the administrators, for the folder and what it holds;
// nothing inherited from the Windows directory, nobody else.
constexpr char kHelperAcl[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The full form of a directory, with one trailing backslash; empty when it has none.
std::string FullDir(const std::string& dir) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(dir.c_str(), sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return "";
  std::string out = full;
  if (out.back() != '\\') out += '\\';
  return out;
}

bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

bool IsNamedStaging(const std::string& dir) {
  if (dir.size() < 2) return false;
  const int found = LastSeparatorBefore(dir.c_str(), dir.size() - 1);
  const size_t slash = found < 0 ? std::string::npos : static_cast<size_t>(found);
  return slash != std::string::npos && SameText(dir.substr(slash + 1, dir.size() - slash - 2), kStagingName);
}

// A real folder: there, a directory, and no link.
bool IsPlainDir(const std::string& dir) {
  const std::string path = dir.substr(0, dir.size() - 1);
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !IsLinkAt(path.c_str(), attributes);
}

std::string SystemDir() {
  char dir[MAX_PATH];
  const UINT length = GetSystemDirectoryA(dir, sizeof dir);
  if (length == 0 || length >= sizeof dir) return "";
  return std::string(dir) + "\\";
}

// The helper's folder under the Windows directory, only administrators and SYSTEM
// allowed in it, and nothing in it but what can be removed no more (a running helper):
// rundll32 then loads no DLL that somebody else put beside the helper.
std::string PrepareHelperFolder() {
  const std::string windows = WindowsDir();
  if (windows.empty()) return "";
  const std::string folder = windows + kHelperFolder + "\\";
  PSECURITY_DESCRIPTOR acl = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kHelperAcl, SDDL_REVISION_1, &acl, nullptr)) return "";
  SECURITY_ATTRIBUTES security = {sizeof security, acl, FALSE};
  const std::string name = folder.substr(0, folder.size() - 1);
  if (!CreateDirectoryA(name.c_str(), &security)) SetFileSecurityA(name.c_str(), DACL_SECURITY_INFORMATION, acl);
  LocalFree(acl);
  if (!IsPlainDir(folder)) return "";
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::string path = folder + entry.cFileName;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (entry.cFileName[0] != '.') DeleteDirTree((path + "\\").c_str());
      } else {
        RemoveFile(path);
      }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  return folder;
}

// Writes the engine's own bytes into a new file of `folder` and keeps that file open
// with nobody allowed to change it: INVALID_HANDLE_VALUE when it cannot be made sound.
HANDLE MakeHelperCopy(const std::string& folder, std::string* helper) {
  std::string bytes;
  if (!ReadWholeFile(EnginePath(), 16 << 20, &bytes) || bytes.empty()) return INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 3; ++attempt) {
    HANDLE out = CreateUniqueFile(folder, kHelperPrefix, helper);
    if (out == INVALID_HANDLE_VALUE) return out;
    DWORD written = 0;
    const bool whole = WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    CloseHandle(out);
    // Open again to read only, sharing reading only: from here on nobody can write it.
    // Whatever happened in between is caught by reading it back.
    HANDLE held = CreateFileA(helper->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string again;
    if (whole && held != INVALID_HANDLE_VALUE && ReadWholeFile(*helper, 16 << 20, &again) && again == bytes) {
      return held;
    }
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    RemoveFile(*helper);
  }
  return INVALID_HANDLE_VALUE;
}

// Vista's extended start-up information, named here: the headers of the oldest Windows
// the programs start on lack it (it is looked up at run time).
struct StartupInfoEx {
  STARTUPINFOA StartupInfo;
  void* lpAttributeList;
};
constexpr DWORD_PTR kHandleListAttribute = 0x20002;  // PROC_THREAD_ATTRIBUTE_HANDLE_LIST
constexpr DWORD kExtendedStartupInfo = 0x00080000;   // EXTENDED_STARTUPINFO_PRESENT

// Starts `command` handing the child only `handles` (where the system can say so: on
// XP every inheritable handle goes, and MAIN makes no other).
bool StartWithHandles(const std::string& program, std::string command, const std::string& dir, HANDLE* handles,
                      size_t count, PROCESS_INFORMATION* process) {
  using InitList = BOOL(WINAPI*)(void*, DWORD, DWORD, PSIZE_T);
  using UpdateList = BOOL(WINAPI*)(void*, DWORD, DWORD_PTR, PVOID, SIZE_T, PVOID, PSIZE_T);
  using DeleteList = void(WINAPI*)(void*);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto init = reinterpret_cast<InitList>(GetProcAddress(kernel, "InitializeProcThreadAttributeList"));
  auto update = reinterpret_cast<UpdateList>(GetProcAddress(kernel, "UpdateProcThreadAttribute"));
  auto drop = reinterpret_cast<DeleteList>(GetProcAddress(kernel, "DeleteProcThreadAttributeList"));
  StartupInfoEx startup = {};
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  DWORD flags = DETACHED_PROCESS;
  std::string list;
  SIZE_T size = 0;
  if (init && update && drop) {
    init(nullptr, 1, 0, &size);
    list.assign(size, '\0');
    void* attributes = &list[0];
    if (init(attributes, 1, 0, &size)) {
      if (update(attributes, 0, kHandleListAttribute, handles, count * sizeof(HANDLE), nullptr,
                 nullptr)) {
        startup.StartupInfo.cb = sizeof startup;
        startup.lpAttributeList = attributes;
        flags |= kExtendedStartupInfo;
      }
    }
  }
  const bool started = CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, flags, nullptr,
                                      dir.c_str(), &startup.StartupInfo, process) != 0;
  if (startup.lpAttributeList) drop(startup.lpAttributeList);
  return started;
}

// Starts the helper; false when it could not be started.
bool StartHelper(const std::string& dir) {
  const std::string folder = PrepareHelperFolder(), system = SystemDir();
  if (folder.empty() || system.empty()) return false;
  std::string helper;
  HANDLE held = MakeHelperCopy(folder, &helper);
  if (held == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE handles[2] = {OpenProcess(SYNCHRONIZE, TRUE, GetCurrentProcessId()),
                       CreateEventA(&inherit, TRUE, FALSE, nullptr)};
  const std::string rundll = system + "rundll32.exe";
  const std::string command = "\"" + rundll + "\" \"" + helper + "\",CleanStaging " +
                              std::to_string(reinterpret_cast<uintptr_t>(handles[0])) + " " +
                              std::to_string(reinterpret_cast<uintptr_t>(handles[1])) + " " + dir;
  PROCESS_INFORMATION process;
  const bool started =
      handles[0] && handles[1] && StartWithHandles(rundll, command, system, handles, 2, &process);
  if (started) {
    // The copy stays closed to writers until the helper holds it itself.
    HANDLE waits[2] = {handles[1], process.hProcess};
    WaitForMultipleObjects(2, waits, FALSE, kLoadWait);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (HANDLE handle : handles) {
    if (handle) CloseHandle(handle);
  }
  CloseHandle(held);
  if (!started) RemoveFile(helper);
  return started;
}

uintptr_t NextNumber(const char** text) {
  char* rest = nullptr;
  const uintptr_t value = std::strtoull(*text, &rest, 10);
  *text = rest ? rest : "";
  return value;
}

}  // namespace

bool IsStagingDir(const std::string& dir) {
  const std::string full = FullDir(dir);
  if (full.empty() || !IsPlainDir(full)) return false;
  if (SameText(full, WindowsDir() + kStagingName + "\\")) return true;
  return IsNamedStaging(full) && SameText(full, FullDir(DirectoryOf(EnginePath())));
}

void RemoveStagingDirLater() {
  const EngineState& engine = Engine();
  for (const std::string& dir : {engine.stagingDir, DirectoryOf(EnginePath())}) {
    if (dir.empty() || !IsStagingDir(dir)) continue;
    StartHelper(FullDir(dir));
    return;
  }
}

// rundll32 runs it as: <MAIN's process handle> <the event "loaded"> <staging dir>.
extern "C" void CALLBACK CleanStaging(HWND, HINSTANCE, LPSTR commandLine, int) {
  const std::string self = EnginePath();
  // Held closed to writers while the helper runs, then told to MAIN's engine.
  HANDLE held = CreateFileA(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  const char* rest = commandLine ? commandLine : "";
  const auto main = reinterpret_cast<HANDLE>(NextNumber(&rest));
  const auto loaded = reinterpret_cast<HANDLE>(NextNumber(&rest));
  std::string dir = rest;
  dir.erase(0, dir.find_first_not_of(' '));
  if (loaded) {
    SetEvent(loaded);
    CloseHandle(loaded);
  }
  if (main) {
    WaitForSingleObject(main, kLongestWait);
    CloseHandle(main);
  }
  // Only the name and the form are checked again here: the engine chose the folder.
  if (IsNamedStaging(dir) && IsPlainDir(dir) && dir == FullDir(dir)) {
    for (int attempt = 0; attempt < 50 && !DeleteDirTree(dir.c_str()); ++attempt) Sleep(100);
  }
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  RemoveOwnCopy(self.c_str());
}
