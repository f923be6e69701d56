#include "cleanup.h"

#include <cstdlib>

#include "dirtree.h"
#include "engine.h"
#include "paths.h"

namespace {

constexpr char kStagingName[] = "~SETUPS";
constexpr char kHelperPrefix[] = "~LC";  // the helper's copies in the temporary folder
constexpr DWORD kLongestWait = 60 * 60 * 1000;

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
  const size_t slash = dir.find_last_of('\\', dir.size() - 2);
  return slash != std::string::npos && SameText(dir.substr(slash + 1, dir.size() - slash - 2), kStagingName);
}

bool IsLink(const std::string& dir) {
  const DWORD attributes = GetFileAttributesA(dir.substr(0, dir.size() - 1).c_str());
  return attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string SystemProgram(const char* name) {
  char dir[MAX_PATH];
  const UINT length = GetSystemDirectoryA(dir, sizeof dir);
  if (length == 0 || length >= sizeof dir) return "";
  return std::string(dir) + "\\" + name;
}

// Where a system cannot delete a DLL that is loaded (Wine), a helper's copy outlives
// it: each new helper first removes the copies of earlier ones (a running one refuses).
void RemoveOldHelpers(const std::string& tempDir) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((tempDir + kHelperPrefix + "*.TMP").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((tempDir + entry.cFileName).c_str());
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

// Starts the helper; false when it could not be started.
bool StartHelper(const std::string& dir) {
  char tempDir[MAX_PATH], helper[MAX_PATH];
  if (!GetTempPathA(sizeof tempDir, tempDir)) return false;
  RemoveOldHelpers(tempDir);
  if (!GetTempFileNameA(tempDir, kHelperPrefix, 0, helper)) return false;
  if (!CopyFileA(EnginePath().c_str(), helper, FALSE)) {
    DeleteFileA(helper);
    return false;
  }
  HANDLE self = OpenProcess(SYNCHRONIZE, TRUE, GetCurrentProcessId());
  const std::string rundll = SystemProgram("rundll32.exe");
  std::string command = "\"" + rundll + "\" \"" + helper + "\",CleanStaging " +
                        std::to_string(reinterpret_cast<uintptr_t>(self)) + " " + dir;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  const bool started = self && !rundll.empty() &&
                       CreateProcessA(rundll.c_str(), &command[0], nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                      nullptr, nullptr, &startup, &process);
  if (self) CloseHandle(self);
  if (!started) {
    DeleteFileA(helper);
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

bool IsStagingDir(const std::string& dir) {
  const std::string full = FullDir(dir);
  if (full.empty() || IsLink(full)) return false;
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

extern "C" void CALLBACK CleanStaging(HWND, HINSTANCE, LPSTR commandLine, int) {
  char* rest = nullptr;
  const uintptr_t handle = std::strtoull(commandLine ? commandLine : "", &rest, 10);
  std::string dir = rest ? rest : "";
  dir.erase(0, dir.find_first_not_of(' '));
  if (handle) {
    WaitForSingleObject(reinterpret_cast<HANDLE>(handle), kLongestWait);
    CloseHandle(reinterpret_cast<HANDLE>(handle));
  }
  // The helper runs from the temporary folder, so only the name and the form are
  // checked again here.
  if (IsNamedStaging(dir) && !IsLink(dir) && dir == FullDir(dir)) {
    for (int attempt = 0; attempt < 50 && !DeleteDirTree(dir.c_str()); ++attempt) Sleep(100);
  }
  const std::string self = EnginePath();
  if (!DeleteFileA(self.c_str())) MoveFileExA(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}
