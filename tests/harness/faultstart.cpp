#include "faultstart.h"

#include <algorithm>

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

namespace {

constexpr int kBoxText = 0xFFFF;

struct BoxSearch {
  DWORD process;
  std::vector<HWND> found;
};

BOOL CALLBACK KeepBox(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<BoxSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  if (owner == search->process && IsWindowVisible(window) && !lstrcmpA(name, "#32770") &&
      GetDlgItem(window, kBoxText)) {
    search->found.push_back(window);
  }
  return TRUE;
}

// The message boxes of one process that are on the screen.
std::vector<HWND> BoxesOf(DWORD process) {
  BoxSearch search = {process, {}};
  EnumWindows(KeepBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string TextOf(HWND window) {
  char text[2048] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace

FaultRun RunAnsweringYes(const std::string& commandLine, const std::string& folder, FaultMode mode, long at,
                         const std::string& report) {
  FaultRun end;
  DeleteFileA(report.c_str());
  PROCESS_INFORMATION program;
  if (!StartWithFaults(commandLine, folder, mode, at, report, &program)) return end;
  end.process = program.dwProcessId;
  std::vector<HWND> answered;
  const DWORD start = GetTickCount();
  while (WaitForSingleObject(program.hProcess, 20) == WAIT_TIMEOUT) {
    if (GetTickCount() - start > 60000) {
      end.timedOut = true;
      TerminateProcess(program.hProcess, 1);
      break;
    }
    // A handle is used again once its box is gone.
    std::vector<HWND> still;
    for (HWND box : answered) {
      if (IsWindow(box)) still.push_back(box);
    }
    answered.swap(still);
    for (HWND box : BoxesOf(program.dwProcessId)) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      answered.push_back(box);
      end.asked.push_back(TextOf(GetDlgItem(box, kBoxText)));
      const int button = GetDlgItem(box, IDYES) ? IDYES : IDOK;
      end.told = end.told || button == IDOK;
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    }
  }
  WaitForSingleObject(program.hProcess, 5000);
  GetExitCodeProcess(program.hProcess, &end.exitCode);
  CloseHandle(program.hThread);
  CloseHandle(program.hProcess);
  return end;
}
