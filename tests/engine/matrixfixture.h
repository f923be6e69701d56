// What the matrices of a copy share (keepmatrix_test.cpp, updatematrix_test.cpp): the
// engine set up on a disk 1 as MAIN sets it up, a target folder in a place of its own,
// an owner window, and the mutating calls of a clean run with the one that commits.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "enginedisks.h"
#include "faultpoints.h"
#include "insteng.h"
#include "msgboxscript.h"
#include "testfiles.h"

class CopyMatrix : public ::testing::Test {
 protected:
  static HMODULE Engine() { return GetModuleHandleA("INSTENG.DLL"); }

  // Where the run installs from and to.
  void Place(const std::string& disk1, const std::string& target) {
    disk1_ = disk1;
    target_ = place_ / target;
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override { DestroyWindow(owner_); }
  // The state every run of the matrix starts from.
  virtual void Prepare() = 0;

  // A run from that state with the `k`-th mutating call failed and its question (if any)
  // answered `button` (its text in `problem`); what GOSETUP answered, -1 when the call
  // was never made.
  int Failed(long k, int button, std::string* problem) {
    Prepare();
    return WithCallFailed(Engine(), k, button, problem, [&] { return Go(); });
  }

  // The clean run's calls, counted, with `boxes` message boxes answered OK; the commit's.
  void CountCleanRun(size_t boxes) {
    {
      FaultPoints count(Engine(), FaultMode::Count, 0);
      MessageBoxScript script;
      for (size_t i = 0; i < boxes; ++i) script.Answer(IDOK);
      ASSERT_EQ(1, Go());
      ASSERT_EQ(boxes, script.Boxes().size());
      calls_ = count.calls();
      trace_ = count.trace();
    }
    for (size_t i = 0; i < trace_.size(); ++i) {
      if (trace_[i].find("~SETUP.JNL COMMITTED") != std::string::npos) commitCall_ = static_cast<long>(i) + 1;
    }
    ASSERT_GT(commitCall_, 0) << "the run commits";
  }

  int Go(std::initializer_list<const char*> sections = {"MAIN"}) {
    if (!SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str())) return -1;
    SETVERIFYMODE(1);
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
    for (const char* section : sections) ADDSECTIONTOCOPYLIST(section, target_.c_str());
    return GOSETUP(owner_, 1);
  }

  // The engine driver's install of MAIN killed at its `k`-th mutating call ("kill-before"
  // or "kill-after"), then a run that only recovers (its unknown section is refused once
  // the recovery is done); whether the killed run had committed.
  bool KillAndRecover(const char* mode, long k) {
    EXPECT_EQ(static_cast<int>(kFaultKillCode),
              RunAndWait("\"" + ProgramDir() + "enginedriver.exe\" " + mode + " " + std::to_string(k) + " install " +
                         disk1_ + " " + target_ + " MAIN"));
    MessageBoxScript boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(0, Go({"NOSUCH"}));
    return std::string(mode) == "kill-after" ? k >= commitCall_ : k > commitCall_;
  }

  std::string Call(long k) const {
    return "call " + std::to_string(k) + " of " + std::to_string(calls_) + ": " + trace_[k - 1];
  }
  std::string Log() { return ReadBytes(target_ + "SETUP.LOG"); }

  TempDir place_;
  std::string disk1_, target_;
  HWND owner_ = nullptr;
  long calls_ = 0, commitCall_ = 0;
  std::vector<std::string> trace_;
};
