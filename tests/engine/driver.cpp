// A small program that calls the engine the way MAIN does, for what only a separate
// process shows.
//   enginedriver cleanup [STAGINGDIR]     SETUPINITIALIZE with STAGINGDIR (when given),
//                                         then DELETESYSTEMDIR, and exit
//   enginedriver screens OUTDIR DISK1 TARGET
//                                         installs MAIN and DOS from DISK1 into TARGET
//                                         under the product's background, saving
//                                         OUTDIR\engine-background.png first (and
//                                         -144dpi, -192dpi and -contrast: at those
//                                         DPIs and under high contrast; the demo's
//                                         robot takes the progress dialog)
//   enginedriver install DISK1 TARGET SECTION...
//                                         installs the sections into TARGET as MAIN
//                                         does (verify mode on) and prints the time
//                                         and the peak working set
//                                         GOSETUP took: "gosetup_ms N"; exit code 0
//                                         when it answered 1
//   enginedriver repair DISK1 TARGET FILE...
//                                         repairs the installation in TARGET (its
//                                         log's sections MAIN, DOS and PLAIN) from
//                                         DISK1, putting back TARGET\FILE...
//                                         (REPAIRSETUP); exit code 0 when it answered 1
//   enginedriver change DISK1 TARGET SECTION...
//                                         changes the installation in TARGET to have
//                                         the sections given (CHANGESETUP); exit code 0
//                                         when it answered 1
//   enginedriver kill-at FUNCTION N COMMAND...
//                                         runs COMMAND with the engine's N-th call of
//                                         kernel32's FUNCTION (MoveFileA, DeleteFileA)
//                                         ending the process before it is made, as a
//                                         kill at that moment would
//   enginedriver kill-before N COMMAND...
//   enginedriver kill-after N COMMAND...  the same at the engine's N-th mutating
//                                         file-system call of any kind (faultpoints.h)
//   enginedriver no-flush COMMAND...      runs COMMAND with the engine's
//                                         FlushFileBuffers made a no-op, and prints
//                                         how many it made: "flushes N" (what the
//                                         journal's durability costs, for the
//                                         benchmark)
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "faultpoints.h"
#include "importpatch.h"
#include "insteng.h"
#include "mainlike.h"
#include "products.h"
#include "change.h"
#include "repair.h"
#include "screenshot.h"
#include "systemanswers.h"

namespace {

int Screens(const char* out, const char* disk1, const char* target) {
  if (!SETUPINITIALIZE(0, disk1, disk1)) return 1;
  SETUPSETTITLE(SetupTitle);
  SETPATTERNBRUSHSTANDARD(45);
  SETVERIFYMODE(1);
  ShowLogoSet(CopyLogoSet, CopyLogoStyle);
  HWND window = MakeMainLikeWindow();
  SHOWMAINWINDOW(window);
  ShowWindow(window, SW_SHOW);
  Settle(30);
  SaveScreenPng(std::string(out) + "\\engine-background.png");
  // The same at 144 and 192 DPI (the system's DPI as the engine asks it), and under a
  // high-contrast theme.
  {
    DpiAnswer caps(GetModuleHandleA("INSTENG.DLL"), 96);
    for (const int dpi : {144, 192}) {
      caps.Set(dpi);
      InvalidateRect(window, nullptr, TRUE);
      Settle(30);
      SaveScreenPng(std::string(out) + "\\engine-background-" + std::to_string(dpi) + "dpi.png");
    }
  }
  {
    const HighContrastAnswer contrast(GetModuleHandleA("INSTENG.DLL"));
    InvalidateRect(window, nullptr, TRUE);
    Settle(30);
    SaveScreenPng(std::string(out) + "\\engine-background-contrast.png");
  }
  InvalidateRect(window, nullptr, TRUE);
  Settle(10);
  SETLOGFILE((std::string(target) + "SETUP.LOG").c_str());
  ADDSECTIONTOCOPYLIST("MAIN", target);
  ADDSECTIONTOCOPYLIST("DOS", (std::string(target) + "DOS\\").c_str());
  const int result = GOSETUP(window, 1);
  DestroyWindow(window);
  return result == 1 ? 0 : 1;
}

int Install(int count, char** args) {
  if (!SETUPINITIALIZE(0, args[0], args[0])) return 1;
  SETVERIFYMODE(1);
  SETLOGFILE((std::string(args[1]) + "SETUP.LOG").c_str());
  for (int i = 2; i < count; ++i) ADDSECTIONTOCOPYLIST(args[i], args[1]);
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const int result = GOSETUP(nullptr, 1);
  QueryPerformanceCounter(&end);
  std::printf("gosetup_ms %lld\n", (end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart);
  // The most memory the process held at once (working set), the engine's buffers with it.
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
    std::printf("peak_kb %llu\n", static_cast<unsigned long long>(memory.PeakWorkingSetSize / 1024));
  }
  return result == 1 ? 0 : 1;
}

int Repair(int count, char** args) {
  const auto repair =
      reinterpret_cast<RepairSetupFunction>(GetProcAddress(GetModuleHandleA("INSTENG.DLL"), "REPAIRSETUP"));
  if (!repair || !SETUPINITIALIZE(0, args[0], args[0])) return 1;
  SETVERIFYMODE(1);
  const std::string target = args[1];
  SETLOGFILE((target + "SETUP.LOG").c_str());
  for (const char* section : {"MAIN", "DOS", "PLAIN"}) ADDSECTIONTOCOPYLIST(section, target.c_str());
  std::string chosen;
  for (int i = 2; i < count; ++i) chosen += target + args[i] + std::string(1, '\0');
  chosen += '\0';
  return repair(nullptr, chosen.c_str()) == 1 ? 0 : 1;
}

int Change(int count, char** args) {
  const auto change =
      reinterpret_cast<ChangeSetupFunction>(GetProcAddress(GetModuleHandleA("INSTENG.DLL"), "CHANGESETUP"));
  if (!change || !SETUPINITIALIZE(0, args[0], args[0])) return 1;
  SETVERIFYMODE(1);
  const std::string target = args[1];
  SETLOGFILE((target + "SETUP.LOG").c_str());
  for (int i = 2; i < count; ++i) ADDSECTIONTOCOPYLIST(args[i], target.c_str());
  return change(nullptr, "\0") == 1 ? 0 : 1;
}

long Flushes = 0;

BOOL WINAPI NoFlush(HANDLE) {
  ++Flushes;
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<ImportPatch> noFlush;
  std::unique_ptr<FaultPoints> faults;
  const HMODULE engine = GetModuleHandleA("INSTENG.DLL");
  if (argc >= 5 && std::strcmp(argv[1], "kill-at") == 0) {
    faults = std::make_unique<FaultPoints>(engine, FaultMode::KillBefore, std::atol(argv[3]), argv[2]);
    argc -= 3;
    argv += 3;
  } else if (argc >= 4 && (FaultModeNamed(argv[1]) == FaultMode::KillBefore ||
                            FaultModeNamed(argv[1]) == FaultMode::KillAfter)) {
    const FaultMode mode = FaultModeNamed(argv[1]);
    faults = std::make_unique<FaultPoints>(engine, mode, std::atol(argv[2]));
    argc -= 2;
    argv += 2;
  }
  if (argc >= 3 && std::strcmp(argv[1], "no-flush") == 0) {
    noFlush = std::make_unique<ImportPatch>(engine, "kernel32.dll", "FlushFileBuffers",
                                            reinterpret_cast<const void*>(&NoFlush));
    std::atexit([] { std::printf("flushes %ld\n", Flushes); });
    argc -= 1;
    argv += 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "cleanup") == 0) {
    if (argc >= 3) SETUPINITIALIZE(0, argv[2], argv[2]);
    DELETESYSTEMDIR();
    return 0;
  }
  if (argc >= 5 && std::strcmp(argv[1], "install") == 0) return Install(argc - 2, argv + 2);
  if (argc >= 5 && std::strcmp(argv[1], "repair") == 0) return Repair(argc - 2, argv + 2);
  if (argc >= 5 && std::strcmp(argv[1], "change") == 0) return Change(argc - 2, argv + 2);
  if (argc == 5 && std::strcmp(argv[1], "screens") == 0) return Screens(argv[2], argv[3], argv[4]);
  return 2;
}
