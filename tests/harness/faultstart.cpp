/*
 * Runs programs with the fault settings handed over in an environment variable and a DLL loaded
 * before their main thread runs, then sees them through to their end by polling. One loop serves
 * both the single run and the joint run: it checks each process, finds its message boxes among the
 * top-level windows and posts the click that answers them. Exit codes are read and handles closed
 * only once a whole pass has found no program running.
 */
#include "faultstart.h"

#include <algorithm>

#include "testfiles.h"

namespace {

// Loads `dll` into the suspended process through a thread that runs LoadLibraryA, which
// lies at the same address in every process of this bitness.
bool Inject(HANDLE process, const std::string& dll) {
  // LoadLibraryA will run in the target and read the path there, so the path needs memory of that
  // process. The extra byte holds the terminating null.
  void* remote = VirtualAllocEx(process, nullptr, dll.size() + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote) return false;
  bool loaded = false;
  if (WriteProcessMemory(process, remote, dll.c_str(), dll.size() + 1, nullptr)) {
    auto* load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr);
    if (thread) {
      DWORD module = 0;
      // The thread's exit code is what LoadLibraryA returned, so zero means that the DLL did not
      // load.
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
  // The child gets a copy of this environment when it is created, so the variable need exist only
  // around that call; programs started later do not inherit it. Count, 0 and C:\T\R.TXT give
  // "count 0 C:\T\R.TXT".
  SetEnvironmentVariableA("LX_FAULTS", settings.c_str());
  STARTUPINFOA startup = {sizeof startup};
  std::string line = commandLine;
  const BOOL created = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                      folder.empty() ? nullptr : folder.c_str(), &startup, started);
  SetEnvironmentVariableA("LX_FAULTS", nullptr);
  if (!created) return false;
  // A program that cannot be armed is ended while still suspended. On success both handles stay
  // open and are the caller's to close.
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

// Other dialogs share the class #32770; the text control's id is what marks a message box.
// Returning TRUE keeps the enumeration going, so several boxes can be found.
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

std::string TextOf(HWND window) {
  char text[2048] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace

std::vector<HWND> BoxesOf(DWORD process) {
  BoxSearch search = {process, {}};
  EnumWindows(KeepBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

namespace {

std::vector<FaultRun> RunAllAnsweringYes(const std::vector<std::string>& commandLines, const std::string& folder,
                                         FaultMode mode, long at, const std::vector<std::string>& reports) {
  std::vector<FaultRun> ends(commandLines.size());
  std::vector<PROCESS_INFORMATION> programs(commandLines.size());
  for (size_t i = 0; i < commandLines.size(); ++i) {
    DeleteFileA(reports[i].c_str());
    if (!StartWithFaults(commandLines[i], folder, mode, at, reports[i], &programs[i])) {
      // A null handle marks a program that did not start. Both loops below pass over it, and its
      // result keeps the defaults, process 0 and exit code ~0u.
      programs[i].hProcess = nullptr;
      continue;
    }
    ends[i].process = programs[i].dwProcessId;
  }
  std::vector<HWND> answered;
  const DWORD start = GetTickCount();
  for (bool running = true; running;) {
    running = false;
    for (size_t i = 0; i < programs.size(); ++i) {
      if (!programs[i].hProcess || WaitForSingleObject(programs[i].hProcess, 0) != WAIT_TIMEOUT) continue;
      running = true;
      // The minute is shared by all programs and counted from after the last start. A terminated
      // program still counts as running in this pass, so the loop comes round again to see it
      // gone.
      if (GetTickCount() - start > 60000) {
        ends[i].timedOut = true;
        TerminateProcess(programs[i].hProcess, 1);
        continue;
      }
      // A handle is used again once its box is gone.
      answered.erase(std::remove_if(answered.begin(), answered.end(), [](HWND box) { return !IsWindow(box); }),
                     answered.end());
      for (HWND box : BoxesOf(programs[i].dwProcessId)) {
        // The click is only posted, so the box may still be up at the next pass; without this list
        // its text would be recorded twice.
        if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
        answered.push_back(box);
        ends[i].asked.push_back(TextOf(GetDlgItem(box, kBoxText)));
        const int button = GetDlgItem(box, IDYES) ? IDYES : IDOK;
        ends[i].told = ends[i].told || button == IDOK;
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
      }
    }
    if (running) Sleep(20);
  }
  for (size_t i = 0; i < programs.size(); ++i) {
    if (!programs[i].hProcess) continue;
    WaitForSingleObject(programs[i].hProcess, 5000);
    GetExitCodeProcess(programs[i].hProcess, &ends[i].exitCode);
    CloseHandle(programs[i].hThread);
    CloseHandle(programs[i].hProcess);
  }
  return ends;
}

}  // namespace

FaultRun RunAnsweringYes(const std::string& commandLine, const std::string& folder, FaultMode mode, long at,
                         const std::string& report) {
  return RunAllAnsweringYes({commandLine}, folder, mode, at, {report})[0];
}

std::vector<FaultRun> RunTogetherAnsweringYes(const std::vector<std::string>& commandLines, const std::string& folder,
                                              const std::vector<std::string>& reports) {
  return RunAllAnsweringYes(commandLines, folder, FaultMode::Count, 0, reports);
}
