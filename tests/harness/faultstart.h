// A program of the product started with the fault points armed inside it: created
// suspended, LXFAULTS.DLL (faultdll.cpp, beside the test programs) loaded into it by a
// thread of its own, and only then let go, so that its every call is counted.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "faultpoints.h"

// Starts `commandLine` in `folder`. With FaultMode::Count and `at` 0 the calls are
// only counted. `report` is the file the count and trace go to when the program ends
// by itself (see faultdll.cpp). False, with nothing left running, when the program
// could not be started or armed.
bool StartWithFaults(const std::string& commandLine, const std::string& folder, FaultMode mode, long at,
                     const std::string& report, PROCESS_INFORMATION* started);

// How a program run by RunAnsweringYes ended.
struct FaultRun {
  DWORD process = 0;
  DWORD exitCode = ~0u;
  std::vector<std::string> asked;  // the texts of its message boxes, each answered Yes (or OK)
  bool told = false;               // a box had OK only
  bool timedOut = false;           // ended by the test after a minute
};

// StartWithFaults, then every message box of the program answered Yes where it has
// Yes, else OK, until the program ends.
FaultRun RunAnsweringYes(const std::string& commandLine, const std::string& folder, FaultMode mode, long at,
                         const std::string& report);

// Programs started one right after the other, the calls of each only counted into its
// own report, the boxes of all answered as RunAnsweringYes answers them, until all
// have ended.
std::vector<FaultRun> RunTogetherAnsweringYes(const std::vector<std::string>& commandLines, const std::string& folder,
                                              const std::vector<std::string>& reports);

// The message boxes of one process that are on the screen.
std::vector<HWND> BoxesOf(DWORD process);
