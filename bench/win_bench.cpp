// Win32 benchmarks, run under Wine by ./run.sh bench. Medians of 5 runs.
//   win_bench copy DIR     SETUP's CopyPlain and CopyExpand (through lz32) of a 64 MiB
//                          file in DIR: "copyplain_ms N", "copyexpand_ms N"; the
//                          file stays as DIR\PLAIN.BIN for the caller's cp anchor
//   win_bench start DISK1  SETUP.EXE from DISK1 until MAIN's first dialog is up,
//                          against two bare process starts: "setup_to_dialog_ms N",
//                          "two_starts_ms N" (the run is then aborted)
//   win_bench treecopy FROM TO  a bare copy of the tree FROM to TO (made afresh) in
//                          1 MiB pieces, each file then read back: what any copy with
//                          a verify pass costs under Wine, "treecopy_ms N" (one run:
//                          the caller takes turns with the engine's runs)
//   win_bench floor DIR COUNT THREADS  the floor of any installer: COUNT files of 4 KiB
//                          (the bench trees' names, 20 folders) made in DIR from
//                          memory by CreateFileA, WriteFile and CloseHandle alone, on
//                          THREADS threads; timed by the caller as a whole process
//   win_bench unfloor DIR COUNT THREADS  the same files removed by DeleteFileA alone
//   win_bench answer COMMAND  runs COMMAND (the uninstaller's own run, or the repair's)
//                          and answers each of its message boxes at once, Yes where it
//                          has Yes, else OK: "exit N", "boxes N", "peak_kb N" (its
//                          most memory at once); timed by the caller
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "copyfile.h"
#include "faultstart.h"
#include "robot.h"
#include "szdd.h"
#include "testfiles.h"

namespace {

constexpr int kRuns = 5;

double Ms(const std::function<void()>& work, int count = kRuns) {
  std::vector<double> runs;
  for (int i = 0; i < count; ++i) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    runs.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

std::string Mixed(size_t size) {
  std::string bytes;
  unsigned seed = 1;
  while (bytes.size() < size) {
    for (int i = 0; i < 4096; ++i) bytes += "line " + std::to_string(bytes.size() % 977) + " of the text\r\n";
    for (int i = 0; i < 65536; ++i) {
      seed = seed * 1103515245u + 12345u;
      bytes += static_cast<char>(seed >> 16);
    }
  }
  bytes.resize(size);
  return bytes;
}

int Copy(const std::string& dir) {
  const std::string plain = dir + "\\PLAIN.BIN", packed = dir + "\\PACKED.BI_", out = dir + "\\OUT.BIN";
  const std::string data = Mixed(64 << 20);
  WriteBytes(plain, data);
  WriteBytes(packed, SzddEncode(data));
  std::printf("copyplain_ms %.0f\n", Ms([&] { CopyPlain(plain.c_str(), out.c_str()); }));
  std::printf("copyexpand_ms %.0f\n", Ms([&] { CopyExpand(packed.c_str(), out.c_str()); }));
  const bool same = ReadBytes(out) == data;
  for (const std::string& path : {packed, out}) DeleteFileA(path.c_str());
  return same ? 0 : 1;
}

int Start(const std::string& disk1) {
  double toDialog = 0;
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) {
    LARGE_INTEGER frequency, start, shown;
    QueryPerformanceFrequency(&frequency);
    Robot robot;
    robot.OnCall("shown", [&] { QueryPerformanceCounter(&shown); });
    robot.Load(
        "dialog 106\ncall shown\npress cancel\nbox Lexiloom 2.0 | question | yesno/no | owned | Are you sure you "
        "wish to abort{n}the installation program?\npress yes\nend 0\n");
    QueryPerformanceCounter(&start);
    if (!robot.Run("\"" + disk1 + "SETUP.EXE\"", disk1)) {
      std::fprintf(stderr, "%s\n%s", robot.Failure().c_str(), robot.Transcript().c_str());
      return 1;
    }
    runs.push_back(static_cast<double>(shown.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart);
    Sleep(500);  // the staging directory goes
  }
  std::sort(runs.begin(), runs.end());
  toDialog = runs[kRuns / 2];
  const double two = Ms([] {
    for (int i = 0; i < 2; ++i) RunAndWait("cmd.exe /c exit");
  });
  std::printf("setup_to_dialog_ms %.0f\ntwo_starts_ms %.0f\n", toDialog, two);
  return 0;
}

// Copies every file under `from` into `to`, then reads it back.
void CopyAndReadBack(const std::string& from, const std::string& to, std::vector<char>& piece) {
  CreateDirectoryA(to.c_str(), nullptr);
  ForEachEntry(from, [&](const WIN32_FIND_DATAA& entry) {
    const std::string name = entry.cFileName;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CopyAndReadBack(from + name + "\\", to + name + "\\", piece);
      return;
    }
    HANDLE in = CreateFileA((from + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    HANDLE out = CreateFileA((to + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD got = 0, written = 0;
    while (ReadFile(in, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr) && got > 0) {
      WriteFile(out, piece.data(), got, &written, nullptr);
    }
    CloseHandle(in);
    CloseHandle(out);
    HANDLE back = CreateFileA((to + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    while (ReadFile(back, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr) && got > 0) {
    }
    CloseHandle(back);
  });
}

// Into `to` made afresh, removed at the end, untimed.
int TreeCopy(const std::string& from, const std::string& to) {
  std::vector<char> piece(1 << 20);
  RemoveTree(to);
  std::printf("treecopy_ms %.0f\n", Ms([&] { CopyAndReadBack(from, to, piece); }, 1));
  RemoveTree(to);
  return 0;
}

struct FloorWork {
  std::string dir;
  int count, threads, first;
  bool remove;  // DeleteFileA of the files instead
};

const std::string kFloorBytes(4096, 'x');

DWORD WINAPI MakeFloorFiles(void* data) {
  const FloorWork& work = *static_cast<FloorWork*>(data);
  const std::string& bytes = kFloorBytes;
  char name[MAX_PATH];
  for (int i = work.first; i < work.count; i += work.threads) {
    std::snprintf(name, sizeof name, "%sDIR%d\\F%05d.%s", work.dir.c_str(), i % 20, i, i % 2 ? "BIN" : "TXT");
    if (work.remove) {
      DeleteFileA(name);
      continue;
    }
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
  }
  return 0;
}

int Floor(const std::string& dir, int count, int threads, bool remove) {
  CreateDirectoryA(dir.c_str(), nullptr);
  for (int d = 0; d < 20; ++d) CreateDirectoryA((dir + "DIR" + std::to_string(d)).c_str(), nullptr);
  std::vector<FloorWork> works;
  for (int t = 0; t < threads; ++t) works.push_back({dir, count, threads, t, remove});
  std::vector<HANDLE> running;
  for (FloorWork& work : works) running.push_back(CreateThread(nullptr, 0, MakeFloorFiles, &work, 0, nullptr));
  WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), TRUE, INFINITE);
  for (HANDLE thread : running) CloseHandle(thread);
  return 0;
}

int Answer(const std::string& command) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  std::string line = command;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 1;
  std::vector<HWND> answered;
  while (WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT) {
    for (HWND box : BoxesOf(process.dwProcessId)) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      answered.push_back(box);
      const int button = GetDlgItem(box, IDYES) ? IDYES : IDOK;
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
    std::printf("peak_kb %llu\n", static_cast<unsigned long long>(memory.PeakWorkingSetSize / 1024));
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::printf("exit %lu\nboxes %u\n", code, static_cast<unsigned>(answered.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "copy") == 0) return Copy(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "start") == 0) return Start(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "treecopy") == 0) {
    return TreeCopy(WithBackslash(argv[2]), WithBackslash(argv[3]));
  }
  if (argc == 5 && (std::strcmp(argv[1], "floor") == 0 || std::strcmp(argv[1], "unfloor") == 0)) {
    return Floor(WithBackslash(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[1][0] == 'u');
  }
  if (argc == 3 && std::strcmp(argv[1], "answer") == 0) return Answer(argv[2]);
  std::fprintf(stderr, "usage: win_bench copy DIR | start DISK1\\ | treecopy FROM TO | floor|unfloor DIR COUNT THREADS "
               "| answer COMMAND\n");
  return 2;
}
