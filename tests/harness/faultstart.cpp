#include "faultstart.h"

#include "testfiles.h"

namespace {

// Loads `dll` into the suspended process through a thread that runs LoadLibraryA, which
// lies at the same address in every process of this bitness.
bool Inject(HANDLE process, const std::string& dll) {
  void* remote = VirtualAllocEx(process, nullptr, dll.size() + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) return false;
  bool loaded = false;
  if (WriteProcessMemory(process, remote, dll.c_str(), dll.size() + 1, nullptr)) {
    auto* load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr);
    if (thread) {
      DWORD module = 0;
      loaded = WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0 && GetExitCodeThread(thread, &module) &&
               module != 0;
      CloseHandle(thread);
    }
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  return loaded;
}

}  // namespace

bool StartWithFaults(const std::string& commandLine, const std::string& folder, FaultMode mode, long at,
                     const std::string& report, PROCESS_INFORMATION* started) {
  const std::string settings = std::string(FaultModeName(mode)) + " " + std::to_string(at) + " " + report;
  SetEnvironmentVariableA("LX_FAULTS", settings.c_str());
  STARTUPINFOA startup = {sizeof startup};
  std::string line = commandLine;
  const BOOL created = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                      folder.empty() ? nullptr : folder.c_str(), &startup, started);
  SetEnvironmentVariableA("LX_FAULTS", nullptr);
  if (!created) return false;
  if (!Inject(started->hProcess, ProgramDir() + "LXFAULTS.DLL")) {
    TerminateProcess(started->hProcess, 1);
    CloseHandle(started->hThread);
    CloseHandle(started->hProcess);
    return false;
  }
  ResumeThread(started->hThread);
  return true;
}
