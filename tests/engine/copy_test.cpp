// GOSETUP with disks made by mkdisks: the copy, the disk prompt, verification, the
// rollback on Cancel and on failures, kept newer files, and SETUP.LOG.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "dialogfit.h"
#include "enginedisks.h"
#include "faultpoints.h"
#include "importpatch.h"
#include "insteng.h"
#include "msgboxscript.h"
#include "testfiles.h"

#include "copyfixture.h"
#include "readername.h"

namespace {

TEST_F(Copy, EverySectionFromTwoDisksInSiblingFolders) {
  // The disks really are two, and an older read-only hidden file is replaced.
  ASSERT_EQ(2u, script_.disks.size());
  ASSERT_EQ(2, ScriptFile("MAIN", "BIG2.BIN").disk);
  Existing("READ.ME", "an old one", 1990, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

  MessageBoxScript boxes;
  ASSERT_EQ(1, Go({"MAIN", "DOS", "PLAIN"}));
  EXPECT_TRUE(boxes.Boxes().empty());
  for (const auto& [name, bytes] : ProductFiles()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(bytes, Installed(name));
    EXPECT_EQ(ScriptTime(), WriteTime(target_ + name));
  }
  EXPECT_EQ(0u, GetFileAttributesA((target_ + "READ.ME").c_str()) &
                    (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(NoTemporaryFiles(target_));

  // Each file with the SHA-256 of the bytes installed and the time it was given.
  std::string expected = "; Probe 1.0 setup log\r\nLOG\t3\r\n";
  char crc[9], time[17];
  wsprintfA(time, "%08X%08X", static_cast<DWORD>(ScriptTime() >> 32), static_cast<DWORD>(ScriptTime()));
  for (const char* section : {"MAIN", "DOS", "PLAIN"}) {
    expected += std::string("SECTION\t") + section + "\t" + target_ + "\r\n";
    for (const InfFile& file : script_.Find(section)->files) {
      wsprintfA(crc, "%08X", file.crc);
      expected += "COPIED\t" + std::to_string(file.size) + "\t" + crc + "\t" +
                  Sha256Hex(ProductFiles().at(file.destination)) + "\t" + time + "\t" + target_ + file.destination + "\r\n";
    }
  }
  // The folders the run made, for the uninstaller (the target was there).
  for (const char* folder : {"SUB", "SUB\\DEEP", "DOS"}) expected += "FOLDER\t" + target_ + folder + "\r\n";
  EXPECT_EQ(expected + "RESULT\tCOMPLETE\r\n", Log());
}

TEST_F(Copy, AMissingDiskIsAskedForInFrenchUntilItsFolderIsGiven) {
  const std::string moved = disks_ / "ELSEWHERE\\";
  ASSERT_TRUE(MoveFileA((disks_ / "DISK2").c_str(), moved.substr(0, moved.size() - 1).c_str()));
  SETUPSETLANGUAGE(1);
  std::vector<std::string> prompts;
  MessageBoxScript boxes;
  // While it asks for the disk the system's own "no disk" box is off; MAIN's mode comes
  // back after.
  const UINT before = SetErrorMode(0);
  SetErrorMode(before & ~SEM_FAILCRITICALERRORS);
  UINT asking = 0;
  std::string misfits;  // the texts of the prompt and of the progress behind it, measured
  auto answer = [&](const std::string& folder) {
    return [&prompts, &asking, &misfits, folder](HWND prompt) {
      asking = SetErrorMode(0);
      SetErrorMode(asking);
      misfits += TextsThatDoNotFit(prompt) + TextsThatDoNotFit(FindWindowA(nullptr, "Copie des fichiers"));
      // A screen reader names the folder's field by the prompt before it.
      EXPECT_EQ(ItemText(prompt, kPromptText), ReaderName(GetDlgItem(prompt, kPathField)));
      prompts.push_back(ItemText(prompt, kPromptText) + "|" + ItemText(prompt, kPathField) + "|" +
                        ItemText(prompt, IDRETRY) + "|" + ItemText(prompt, IDCANCEL));
      SetDlgItemTextA(prompt, kPathField, folder.c_str());
      PressButton(prompt, IDRETRY);
    };
  };
  boxes.OnDialog("Insérer une disquette", answer(disks_ / "NOWHERE"))
      .OnDialog("Insérer une disquette", answer(moved.substr(0, moved.size() - 1)));
  ASSERT_EQ(1, Go({"MAIN"}));
  EXPECT_EQ(0u, boxes.Unused());
  ASSERT_EQ(2u, prompts.size());
  const std::string text =
      "Veuillez insérer la disquette\n\"Probe 1.0 - Disk 2\"\nou indiquer où se trouvent ses fichiers, puis "
      "cliquer sur Réessayer.";
  EXPECT_EQ(text + "|" + disk1_ + "|&Réessayer|Annuler", prompts[0]);
  EXPECT_EQ("Le dossier ci-dessous ne contient pas cette disquette.\n\n" + text + "|" + disks_.path() +
                "NOWHERE\\|&Réessayer|Annuler",
            prompts[1]);
  EXPECT_EQ("", misfits);
  EXPECT_EQ(ProductFiles().at("BIG2.BIN"), Installed("BIG2.BIN"));
  EXPECT_NE(std::string::npos, Log().find("RESULT\tCOMPLETE"));
  EXPECT_TRUE(asking & SEM_FAILCRITICALERRORS);
  const UINT after = SetErrorMode(before);
  EXPECT_EQ(before & ~SEM_FAILCRITICALERRORS, after);
}

TEST_F(Copy, ADamagedFileIsCaughtAndCancelPutsEverythingBack) {
  Existing("READ.ME", "an old one", 1990, FILE_ATTRIBUTE_READONLY);
  WriteBytes(target_ + "MINE.TXT", "the user's own");
  const auto before = TreeListing(place_.path());
  Damage("PLAIN.DAT");

  std::string problem;
  MessageBoxScript boxes;
  boxes.OnDialog(kFileError, [&](HWND box) {
    problem = ItemText(box, kPromptText);
    PressButton(box, IDRETRY);  // still damaged: asked again
  });
  boxes.OnDialog(kFileError, [](HWND box) { PressButton(box, IDCANCEL); });
  EXPECT_EQ(0, Go({"MAIN", "PLAIN"}));
  EXPECT_EQ(0u, boxes.Unused());
  EXPECT_EQ(0u, problem.find("The file " + OnDisk("PLAIN", "PLAIN.DAT") + " on the disk is damaged.\n\nRetry"))
      << problem;
  EXPECT_EQ(before, TreeListing(place_.path()));
  const std::string log = Log();
  const std::string rolledBack = Lines(log, "ROLLEDBACK");
  EXPECT_EQ(4, std::count(rolledBack.begin(), rolledBack.end(), '\n')) << log;  // the MAIN files
  EXPECT_EQ(std::string::npos, log.find("COPIED"));
  EXPECT_NE(std::string::npos, log.find("FAILED\t3000\t"));
  EXPECT_NE(std::string::npos, log.find("RESULT\tFAILED"));
}

// The files of a batch go on record before the first is made; a file another program
// makes at the name of one the run has not reached yet, while the run asks about a
// damaged file, is not the run's: Cancel leaves it.
TEST_F(Copy, ACancelRemovesOnlyWhatTheRunMade) {
  const std::vector<InfFile>& files = script_.Find("MAIN")->files;
  ASSERT_GE(files.size(), 3u);
  ASSERT_EQ(files[1].disk, files[2].disk);
  const std::string damaged = OnDisk("MAIN", files[1].destination);
  std::string bytes = ReadBytes(damaged);
  bytes[bytes.size() / 2] ^= 0x55;
  WriteBytes(damaged, bytes);
  const std::string planted = target_ + files[2].destination;
  MessageBoxScript boxes;
  boxes.OnDialog(kFileError, [&](HWND box) {
    EXPECT_TRUE(WriteBytes(planted, "another program's file"));
    PressButton(box, IDCANCEL);
  });
  EXPECT_EQ(0, Go({"MAIN"}));
  EXPECT_EQ(0u, boxes.Unused());
  EXPECT_EQ("another program's file", ReadBytes(planted));
  EXPECT_FALSE(Exists(target_ + files[0].destination));
  EXPECT_FALSE(Exists(target_ + "~SETUP.JNL"));
}

// Attributes that cannot be read are no proof that a file is gone: a rollback that
// cannot read its backup's attributes still puts the file it set aside back.
bool DenyBackups = false;
DWORD WINAPI DeniedBackups(LPCSTR name) {
  if (DenyBackups && std::strstr(name, "\\~LB")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesA(name);
}

TEST_F(Copy, ABackupWhoseAttributesCannotBeReadIsStillPutBack) {
  Existing("READ.ME", "an old one", 1990);
  Damage("PLAIN.DAT");
  ImportPatch patch(GetModuleHandleA("INSTENG.DLL"), "kernel32.dll", "GetFileAttributesA",
                    reinterpret_cast<const void*>(&DeniedBackups));
  ASSERT_GT(patch.count(), 0u);
  MessageBoxScript boxes;
  boxes.OnDialog(kFileError, [](HWND box) {
    DenyBackups = true;
    PressButton(box, IDCANCEL);
  });
  EXPECT_EQ(0, Go({"MAIN", "PLAIN"}));
  DenyBackups = false;
  EXPECT_EQ("an old one", Installed("READ.ME"));
  EXPECT_TRUE(NoTemporaryFiles(target_));
}

TEST_F(Copy, IgnoreGoesOnWithoutTheFileAndTheRunIsIncomplete) {
  Damage("PLAIN.DAT");
  MessageBoxScript boxes;
  boxes.OnDialog(kFileError, [](HWND box) { PressButton(box, IDIGNORE); });
  EXPECT_EQ(0, Go({"MAIN", "PLAIN"}));
  EXPECT_EQ(ProductFiles().at("READ.ME"), Installed("READ.ME"));
  EXPECT_FALSE(Exists(target_ + "PLAIN.DAT"));
  EXPECT_TRUE(NoTemporaryFiles(target_));
  EXPECT_NE(std::string::npos, Log().find("SKIPPED\t3000\t"));
  EXPECT_NE(std::string::npos, Log().find("RESULT\tINCOMPLETE"));
}

// Cancel pressed while the engine waits for disk 2, taking effect once it goes on.
TEST_F(Copy, CancelInTheMiddleOfTheCopyLeavesTheTargetAsItWas) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "Yes, stop" : "No, go on");
    RemoveTree(target_);
    CreateDirectoryA(target_.c_str(), nullptr);
    WriteBytes(target_ + "MINE.TXT", "the user's own");
    const auto before = TreeListing(place_.path());
    const std::string disk2 = disks_ / "DISK2";
    const std::string hidden = disks_ / "LATER";
    ASSERT_TRUE(MoveFileA(disk2.c_str(), hidden.c_str()));
    std::string question;
    MessageBoxScript boxes;
    boxes.OnDialog(kDiskPrompt, [&](HWND prompt) {
      PressButton(FindWindowA(nullptr, kProgress), IDCANCEL);
      MoveFileA(hidden.c_str(), disk2.c_str());
      PressButton(prompt, IDRETRY);
    });
    boxes.Answer(stop ? IDYES : IDNO, [&](HWND box) { question = ItemText(box, 0xFFFF); });
    ADDSECTIONTOCOPYLIST("MAIN", target_.c_str());
    EXPECT_EQ(stop ? 0 : 1, GOSETUP(owner_, 1));
    EXPECT_EQ(0u, boxes.Unused());
    EXPECT_EQ("Do you want to stop the installation?\nEverything copied so far will be removed.", question);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(static_cast<UINT>(MB_YESNO), boxes.Boxes()[0].buttons);
    EXPECT_EQ(IDNO, boxes.Boxes()[0].defaultButton);
    if (stop) {
      EXPECT_EQ(before, TreeListing(place_.path()));
      EXPECT_NE(std::string::npos, Log().find("RESULT\tCANCELLED"));
      EXPECT_NE(std::string::npos, Log().find("ROLLEDBACK"));
    } else {
      EXPECT_EQ(ProductFiles().at("BIG2.BIN"), Installed("BIG2.BIN"));
    }
  }
}

// Cancel pressed at 10, 50 and 99 % of the copy: the copy is held there by a file on
// the disk that another program has open, Cancel is pressed while the engine asks about
// it, and the file is let go before Retry.
TEST_F(Copy, CancelAtTenFiftyAndNinetyNinePercentLeavesTheTargetAsItWas) {
  const struct {
    const char* heldFile;
    const char* percent;
  } cases[] = {{"STEP40.DAT", "10 %"}, {"STEP49.DAT", "50 %"}, {"STEP1.DAT", "99 %"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    RemoveTree(target_);
    Existing("STEP10.DAT", "an older one, replaced and put back", 1990);
    WriteBytes(target_ + "MINE.TXT", "the user's own");
    const auto before = TreeListing(place_.path());
    HANDLE held = CreateFileA(OnDisk("STEPS", c.heldFile).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    std::string shown, misfits;
    MessageBoxScript boxes;
    boxes.OnDialog(kFileError, [&](HWND box) {
      const HWND progress = FindWindowA(nullptr, kProgress);
      shown = ItemText(progress, kPercentText);
      misfits = TextsThatDoNotFit(progress) + TextsThatDoNotFit(box);
      PressButton(progress, IDCANCEL);
      CloseHandle(held);
      held = nullptr;
      PressButton(box, IDRETRY);
    });
    boxes.Answer(IDYES);
    ADDSECTIONTOCOPYLIST("STEPS", target_.c_str());
    EXPECT_EQ(0, GOSETUP(owner_, 1));
    if (held) CloseHandle(held);
    EXPECT_EQ(0u, boxes.Unused());
    EXPECT_EQ(c.percent, shown);
    EXPECT_EQ("", misfits);  // the progress and the file error, measured in their fonts
    EXPECT_EQ(before, TreeListing(place_.path()));
    EXPECT_NE(std::string::npos, Log().find("RESULT\tCANCELLED"));
  }
}

TEST_F(Copy, AFullTargetDriveRollsBackAndSaysSo) {
  if (GetDriveTypeA("S:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no small drive S: (needs root)";
  RemoveTree("S:\\LXLM\\");
  WriteBytes("S:\\KEEP.TXT", "kept");
  target_ = "S:\\LXLM\\";
  SETLOGFILE("S:\\LXLM\\SETUP.LOG");
  const auto before = TreeListing("S:\\");
  std::string problem;
  MessageBoxScript boxes;
  CancelFileError(boxes, &problem);
  EXPECT_EQ(0, Go({"MAIN"}));
  EXPECT_NE(std::string::npos, problem.find("\nThe disk is full.")) << problem;
  auto after = TreeListing("S:\\");
  after.erase("LXLM\\");  // the folder that holds the log
  EXPECT_EQ(before, after);
  EXPECT_NE(std::string::npos, Log().find("RESULT\tFAILED"));
  RemoveTree("S:\\LXLM\\");
  DeleteFileA("S:\\KEEP.TXT");
}

TEST_F(Copy, AnExistingNewerFileIsKept) {
  Existing("READ.ME", "my newer one", 2030);
  ASSERT_EQ(1, Go({"MAIN"}));
  EXPECT_EQ("my newer one", Installed("READ.ME"));
  EXPECT_EQ(ProductFiles().at("BIG.BIN"), Installed("BIG.BIN"));
  EXPECT_NE(std::string::npos, Log().find("KEPTNEWER\t" + std::to_string(ScriptFile("MAIN", "READ.ME").size)));
}

// What stands at the destination is kept as newer only when it is not the script's
// file and is later than the script's time by more than FAT's 2-second step. The
// script's file itself, whatever its time, is on record as installed (the uninstaller
// removes it); another with the script's time, give or take FAT's rounding, is replaced.
TEST_F(Copy, OnlyAnotherFileLaterByMoreThanTwoSecondsIsKeptAsNewer) {
  const InfFile& readMe = ScriptFile("MAIN", "READ.ME");
  SYSTEMTIME parts = {};
  ASSERT_EQ(6, std::sscanf(readMe.time.c_str(), "%4hu%2hu%2huT%2hu%2hu%2hu", &parts.wYear, &parts.wMonth, &parts.wDay,
                           &parts.wHour, &parts.wMinute, &parts.wSecond));
  FILETIME time;
  ASSERT_TRUE(SystemTimeToFileTime(&parts, &time));
  const ULONGLONG script = static_cast<ULONGLONG>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  constexpr ULONGLONG kSecond = 10000000;
  const std::string disk = ProductFiles().at("READ.ME");
  const std::string size = std::to_string(readMe.size);
  const struct {
    const char* what;
    std::string bytes;
    ULONGLONG time;
    const char* logged;
    std::string installed;
  } cases[] = {
      {"the script's file, a year later", disk, script + 365 * 86400 * kSecond, "COPIED", disk},
      {"another, a second later (FAT's rounding up)", "damaged", script + kSecond, "COPIED", disk},
      {"another, a second earlier (rounding down)", "damaged", script - kSecond, "COPIED", disk},
      {"another, three seconds later", "my newer one", script + 3 * kSecond, "KEPTNEWER", "my newer one"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    // A file found where no installation has a log (over one, see update_test.cpp).
    DeleteFileA((target_ + "SETUP.LOG").c_str());
    Existing("READ.ME", each.bytes, 1990);
    SetWriteTime(target_ + "READ.ME", each.time);
    ASSERT_EQ(1, Go({"MAIN"}));
    EXPECT_EQ(each.installed, Installed("READ.ME"));
    EXPECT_NE(std::string::npos, Log().find(std::string(each.logged) + "\t" + size + "\t")) << Log();
    SetFileAttributesA((target_ + "READ.ME").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(Copy, AnUnknownSectionCopiesNothing) {
  MessageBoxScript boxes;
  boxes.Answer(IDOK);
  EXPECT_EQ(0, Go({"MAIN", "NOSUCH"}));
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("The component NOSUCH is not in the installation script.", boxes.Boxes()[0].text);
  EXPECT_EQ("; Probe 1.0 setup log\r\nLOG\t3\r\nRESULT\tFAILED\r\n", Log());
  EXPECT_FALSE(Exists(target_ + "READ.ME"));
}

}  // namespace

namespace {

// A copy killed while it waits for disk 2 leaves its journal; the next GOSETUP undoes
// that run before anything else (here it then refuses its own queue, so only the
// recovery shows) and says so in the log.
TEST_F(Copy, ARunKilledHalfWayIsUndoneByTheNextOne) {
  Existing("READ.ME", "an old one", 1990, FILE_ATTRIBUTE_READONLY);
  WriteBytes(target_ + "MINE.TXT", "the user's own");
  const auto before = TreeListing(place_.path());
  ASSERT_TRUE(MoveFileA((disks_ / "DISK2").c_str(), (disks_ / "AWAY").c_str()));

  std::string line = "\"" + ProgramDir() + "enginedriver.exe\" install " + disk1_ + " " + target_ + " MAIN";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &process));
  bool asked = false;
  for (int waited = 0; waited < 20000 && !asked; waited += 50, Sleep(50)) asked = FindWindowA(nullptr, kDiskPrompt);
  TerminateProcess(process.hProcess, 9);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  ASSERT_TRUE(asked) << "the driver never asked for disk 2";
  ASSERT_TRUE(Exists(target_ + "~SETUP.JNL"));
  ASSERT_NE(before, TreeListing(place_.path()));  // disk 1's files were in place

  MessageBoxScript boxes;
  boxes.Answer(IDOK);  // the unknown section
  EXPECT_EQ(0, Go({"NOSUCH"}));
  EXPECT_EQ(before, TreeListing(place_.path()));
  EXPECT_EQ("; Probe 1.0 setup log\r\nLOG\t3\r\nRECOVERED\t" + target_ + "~SETUP.JNL\r\nRESULT\tFAILED\r\n", Log());
}

}  // namespace

namespace {

// The engine's allocations, counted, and the one numbered FailAt (from 1) refused.
using Malloc = void*(__cdecl*)(size_t);
Malloc RealMalloc = nullptr;
long Allocations = 0, FailAt = 0;
void* __cdecl CountedMalloc(size_t size) {
  return ++Allocations == FailAt ? nullptr : RealMalloc(size);
}

// An allocation that fails anywhere in a run (here at ten points spread over it): the
// run either ends complete or puts everything back, says so, and writes its log.
TEST_F(Copy, AnAllocationThatFailsAnywhereLeavesTheTargetWholeOrAsItWas) {
  ImportPatch patch(GetModuleHandleA("INSTENG.DLL"), "msvcrt.dll", "malloc",
                    reinterpret_cast<const void*>(&CountedMalloc));
  ASSERT_GT(patch.count(), 0u);
  RealMalloc = reinterpret_cast<Malloc>(patch.original());
  Existing("READ.ME", "an old one", 1990, FILE_ATTRIBUTE_READONLY);
  const auto before = TreeListing(place_.path());
  Allocations = 0;
  FailAt = 0;
  ASSERT_EQ(1, Go({"MAIN", "DOS"}));
  const long total = Allocations;
  int stopped = 0;
  for (long point = 1; point <= 10; ++point) {
    SCOPED_TRACE("allocation " + std::to_string(total * point / 11) + " of " + std::to_string(total));
    RemoveTree(target_);
    Existing("READ.ME", "an old one", 1990, FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(1, SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str()));
    SETVERIFYMODE(1);
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
    MessageBoxScript boxes;
    boxes.Answer(IDOK);
    boxes.OnDialog(kFileError, [](HWND box) { PressButton(box, IDCANCEL); });
    Allocations = 0;
    FailAt = total * point / 11;
    const int result = Go({"MAIN", "DOS"});
    FailAt = 0;
    if (result == 1) {
      EXPECT_EQ(ProductFiles().at("DOS\\DOS.TXT"), Installed("DOS\\DOS.TXT"));
      continue;
    }
    std::string names;
    for (const auto& [name, entry] : TreeListing(place_.path())) names += name + " ";
    EXPECT_TRUE(before == TreeListing(place_.path())) << names;
    EXPECT_NE(std::string::npos, Log().find("RESULT\tFAILED")) << Log();
    EXPECT_FALSE(boxes.Boxes().empty() && boxes.Unused() == 2) << "the user was told";
    ++stopped;
  }
  EXPECT_GT(stopped, 0) << "some of the failures stopped the run";
}

// A folder listing that shows nothing, whatever the folder holds (as if the files had
// been made since it was listed).
HANDLE WINAPI ListsNothing(LPCSTR, LPWIN32_FIND_DATAA) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

// The files where nothing stood are created under their own names, as one listing of
// each folder tells. A file there that the listing names in another case, or does not
// show at all, is replaced as any other is: set aside, back in its place after a
// Cancel, never removed.
TEST_F(Copy, AFileTheFolderListingDoesNotShowIsReplacedNeverRemoved) {
  for (const bool blind : {false, true}) {
    std::unique_ptr<ImportPatch> listing;
    if (blind) {
      listing = std::make_unique<ImportPatch>(GetModuleHandleA("INSTENG.DLL"), "kernel32.dll", "FindFirstFileA",
                                              reinterpret_cast<const void*>(&ListsNothing));
    }
    // Its case is the script's where the listing misses it: a Cancel puts back the name too.
    const std::string old = blind ? "READ.ME" : "read.me";
    for (const bool cancel : {false, true}) {
      SCOPED_TRACE(std::string(blind ? "missed by the listing" : "in another case") + (cancel ? ", cancelled" : ""));
      RemoveTree(target_);
      Existing(old, "an old one", 1990);
      // Cancel: a folder in PLAIN.DAT's place makes the last file fail.
      if (cancel) CreateDirectoryA((target_ + "PLAIN.DAT").c_str(), nullptr);
      const auto before = TreeListing(place_.path());
      MessageBoxScript boxes;
      std::string problem;
      AnswerFileError(boxes, IDCANCEL, &problem);
      const int result = Go({"MAIN", "PLAIN"});
      if (cancel) {
        EXPECT_EQ(0, result);
        // Put back under the script's spelling of its name, as any file set aside is.
        const auto named = [](const FileListing& listing) {
          std::map<std::string, std::string> out;
          for (const auto& [name, entry] : listing) out[CharUpperA(std::string(name).data())] = entry;
          return out;
        };
        EXPECT_EQ(named(before), named(TreeListing(place_.path())));
        EXPECT_EQ("an old one", Installed(old));
      } else {
        EXPECT_EQ(1, result) << problem;
        EXPECT_EQ(ProductFiles().at("READ.ME"), Installed("READ.ME"));
        size_t named = 0;
        ForEachEntry(target_, [&](const WIN32_FIND_DATAA& found) { named += lstrcmpiA(found.cFileName, "READ.ME") == 0; });
        EXPECT_EQ(1u, named) << "one file of that name";
        EXPECT_TRUE(NoTemporaryFiles(target_));
      }
    }
  }
}

// A run killed while it copies, then a recovery killed while it puts a replaced file
// back: the journal is only removed once its undo is done, so a third run still brings
// everything back.
TEST_F(Copy, ARecoveryKilledHalfWayIsFinishedByTheNextRun) {
  Existing("READ.ME", "an old one", 1990, FILE_ATTRIBUTE_READONLY);
  Existing("BIG.BIN", "an old big one", 1990);
  WriteBytes(target_ + "MINE.TXT", "the user's own");
  const auto before = TreeListing(place_.path());
  const std::string driver = "\"" + ProgramDir() + "enginedriver.exe\" kill-at MoveFileA ";
  // READ.ME set aside (1) and replaced (2), TEXT.TXT created in its place; killed
  // before BIG.BIN is set aside.
  EXPECT_EQ(9, RunAndWait(driver + "3 install " + disk1_ + " " + target_ + " MAIN"));
  ASSERT_EQ(ProductFiles().at("READ.ME"), Installed("READ.ME"));
  // The recovery removes the new READ.ME, and is killed as it moves the old one back.
  EXPECT_EQ(9, RunAndWait(driver + "1 install " + disk1_ + " " + target_ + " NOSUCH"));
  ASSERT_FALSE(Exists(target_ + "READ.ME"));
  ASSERT_TRUE(Exists(target_ + "~SETUP.JNL"));

  MessageBoxScript boxes;
  boxes.Answer(IDOK);  // the unknown section
  EXPECT_EQ(0, Go({"NOSUCH"}));
  EXPECT_EQ(before, TreeListing(place_.path()));
}

}  // namespace

namespace {

// Faults on the disk: each is caught before anything of that file is in place, and
// Cancel leaves the target exactly as it was.
TEST_F(Copy, DamagedTruncatedOrLyingFilesOnTheDiskAreCaught) {
  const struct {
    const char* name;
    const char* section;
    const char* destination;
    std::function<std::string(std::string)> spoil;
  } faults[] = {
      {"a stored file with a wrong byte", "PLAIN", "PLAIN.DAT",
       [](std::string b) { b[100] ^= 1; return b; }},
      {"a stored file cut short", "PLAIN", "PLAIN.DAT", [](std::string b) { return b.substr(0, b.size() - 1); }},
      {"a packed file cut short", "MAIN", "READ.ME", [](std::string b) { return b.substr(0, b.size() / 2); }},
      {"a packed file whose header lies about its length", "MAIN", "READ.ME",
       [](std::string b) { b[10] = static_cast<char>(b[10] + 1); return b; }},
      {"a gzip file with a wrong byte", "DOS", "DOS\\DOS.TXT",
       [](std::string b) { b[b.size() / 2] ^= 0x10; return b; }},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    ASSERT_TRUE(CopyDisks(disks_.path(), &script_));  // fresh disks for each fault
    RemoveTree(target_);
    CreateDirectoryA(target_.c_str(), nullptr);
    WriteBytes(target_ + "MINE.TXT", "the user's own");
    const auto before = TreeListing(place_.path());
    const std::string onDisk = OnDisk(fault.section, fault.destination);
    WriteBytes(onDisk, fault.spoil(ReadBytes(onDisk)));
    ASSERT_EQ(1, SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str()));
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
    std::string problem;
    MessageBoxScript boxes;
    CancelFileError(boxes, &problem);
    EXPECT_EQ(0, Go({fault.section}));
    EXPECT_EQ(0u, problem.find("The file " + onDisk + " on the disk is damaged.")) << problem;
    EXPECT_EQ(before, TreeListing(place_.path()));
  }
}

using WriteFileFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
WriteFileFunction RealWriteFile = nullptr;

BOOL WINAPI SlowWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  Sleep(3);
  return RealWriteFile(file, data, size, written, overlapped);
}

// A disk on a drive that is not fixed (a USB floppy drive, 32 KB/s): the disk's reads
// are slowed through the engine's ReadFile, and its GetDriveTypeA says "removable".
// The progress window answers throughout (a WM_NULL sent from another thread never
// waits a second), its percentage moves within the one file, and Cancel in the middle
// of the file (Yes to the question) leaves the target as it was.
namespace slowdisk {
std::string Folder;  // the disks' folder, in capitals
std::map<HANDLE, bool> Opened;
CRITICAL_SECTION Lock;

HANDLE WINAPI Open(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE model) {
  const HANDLE file = CreateFileA(name, access, share, security, disposition, flags, model);
  std::string upper = name;
  CharUpperA(&upper[0]);
  EnterCriticalSection(&Lock);
  Opened[file] = upper.compare(0, Folder.size(), Folder) == 0;
  LeaveCriticalSection(&Lock);
  return file;
}

BOOL WINAPI Read(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
  EnterCriticalSection(&Lock);
  const bool onDisk = Opened[file];
  LeaveCriticalSection(&Lock);
  const BOOL read = ReadFile(file, buffer, size, got, overlapped);
  if (onDisk && read && got) Sleep(*got * 1000 / 32768);
  return read;
}

UINT WINAPI Removable(LPCSTR) { return DRIVE_REMOVABLE; }

// The watcher: another thread that sends WM_NULL every 100 ms and reads the
// percentage; past 30 % it presses Cancel, once.
struct Watch {
  volatile LONG done = 0;
  int unanswered = 0, sent = 0;
  std::set<std::string> percents;
  bool pressed = false;
};

DWORD WINAPI Watcher(void* data) {
  auto& w = *static_cast<Watch*>(data);
  while (!w.done) {
    Sleep(100);
    const HWND progress = FindWindowA(nullptr, kProgress);
    if (!progress || !IsWindowVisible(progress)) continue;
    DWORD_PTR result = 0;
    ++w.sent;
    if (!SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++w.unanswered;
    char text[16] = "";
    GetDlgItemTextA(progress, 304, text, sizeof text);  // the percentage
    if (*text) w.percents.insert(text);
    if (!w.pressed && std::atoi(text) >= 30) {
      w.pressed = true;
      PostMessageA(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }
  return 0;
}
}  // namespace slowdisk

TEST_F(Copy, FromASlowDiskTheWindowAnswersAndCancelInTheMiddleOfAFileRollsBack) {
  TempDir build;
  std::string slow(320 << 10, '\0');
  for (size_t i = 0; i < slow.size(); ++i) slow[i] = static_cast<char>(i * 13 + i / 977);
  const std::string disks = MakeDisks(build.path(),
                                      "[Product]\r\nName=Slow 1.0\r\nUninstall=no\r\nDiskSize=0\r\n"
                                      "Time=19940601T120000\r\nPrograms=PROGRAMS\r\nSource=SOURCE\r\n"
                                      "[System]\r\nMAIN.EXE\r\n[Component SLOW]\r\nMethod=NONE\r\nSLOW.BIN\r\n",
                                      {{"SLOW.BIN", slow}});
  ASSERT_FALSE(disks.empty());
  const std::string disk1 = disks + "DISK1\\";
  CreateDirectoryA(target_.c_str(), nullptr);
  WriteBytes(target_ + "MINE.TXT", "the user's own");
  const auto before = TreeListing(place_.path());
  slowdisk::Folder = disks;
  CharUpperA(&slowdisk::Folder[0]);
  InitializeCriticalSection(&slowdisk::Lock);
  const HMODULE engine = GetModuleHandleA("INSTENG.DLL");
  ImportPatch open(engine, "kernel32.dll", "CreateFileA", reinterpret_cast<const void*>(&slowdisk::Open));
  ImportPatch read(engine, "kernel32.dll", "ReadFile", reinterpret_cast<const void*>(&slowdisk::Read));
  ImportPatch type(engine, "kernel32.dll", "GetDriveTypeA", reinterpret_cast<const void*>(&slowdisk::Removable));

  slowdisk::Watch watch;
  HANDLE watcher = CreateThread(nullptr, 0, &slowdisk::Watcher, &watch, 0, nullptr);
  std::string question;
  MessageBoxScript boxes;
  boxes.Answer(IDYES, [&](HWND box) { question = ItemText(box, 0xFFFF); });
  ASSERT_EQ(1, SETUPINITIALIZE(0, disk1.c_str(), disk1.c_str()));
  SETLOGFILE((target_ + "SETUP.LOG").c_str());
  EXPECT_EQ(0, Go({"SLOW"}));
  InterlockedExchange(&watch.done, 1);
  WaitForSingleObject(watcher, 5000);
  CloseHandle(watcher);
  DeleteCriticalSection(&slowdisk::Lock);
  EXPECT_TRUE(watch.pressed) << "the percentage reached 30";
  EXPECT_GE(watch.sent, 10);
  EXPECT_EQ(0, watch.unanswered) << "of " << watch.sent << " WM_NULL";
  EXPECT_GE(watch.percents.size(), 3u) << "the percentage moved within the file";
  EXPECT_EQ("Do you want to stop the installation?\nEverything copied so far will be removed.", question);
  EXPECT_EQ(before, TreeListing(place_.path()));
  EXPECT_NE(std::string::npos, Log().find("RESULT\tCANCELLED"));
}

// A packed file of many times the engine's read-ahead (SZDD and UNSQZ, expanded on
// the second thread while the blocks before are written) is installed whole, also
// when the writing is slow and the expansion runs as far ahead as it may; a write that
// fails in its middle is asked about: Retry installs it whole, Cancel leaves the
// target as it was.
TEST_F(Copy, ALargePackedFileSurvivesAWriteThatFailsInItsMiddle) {
  const HMODULE engine = GetModuleHandleA("INSTENG.DLL");
  std::string large;
  for (int i = 0; large.size() < (3 << 20) + 777; ++i) large += "line " + std::to_string(i * 7919 % 100003) + "\r\n";
  for (const char* method : {"SZDD", "UNSQZ"}) {
    SCOPED_TRACE(method);
    TempDir build;
    const std::string disks = MakeDisks(build.path(),
                                        std::string("[Product]\r\nName=Large 1.0\r\nUninstall=no\r\nDiskSize=0\r\n"
                                                    "Time=19940601T120000\r\nPrograms=PROGRAMS\r\nSource=SOURCE\r\n"
                                                    "[System]\r\nMAIN.EXE\r\n[Component LARGE]\r\nMethod=") +
                                            method + "\r\nLARGE.TXT\r\n",
                                        {{"LARGE.TXT", large}});
    ASSERT_FALSE(disks.empty());
    const std::string disk1 = disks + "DISK1\\";
    const auto fresh = [&] {
      RemoveTree(target_);
      CreateDirectoryA(target_.c_str(), nullptr);
      WriteBytes(target_ + "MINE.TXT", "the user's own");
    };
    fresh();
    const auto go = [&] {
      EXPECT_EQ(1, SETUPINITIALIZE(0, disk1.c_str(), disk1.c_str()));
      SETVERIFYMODE(1);
      SETLOGFILE((target_ + "SETUP.LOG").c_str());
      return Go({"LARGE"});
    };
    {
      ImportPatch slow(engine, "kernel32.dll", "WriteFile",
                       reinterpret_cast<const void*>(&SlowWriteFile));
      RealWriteFile = reinterpret_cast<WriteFileFunction>(slow.original());
      ASSERT_EQ(1, go());
      EXPECT_EQ(large, Installed("LARGE.TXT"));
    }
    fresh();
    // A clean run, and the writes of the file in it (made under its own name).
    const std::string written = "WriteFile " + target_ + "LARGE.TXT ";
    std::vector<long> writes;
    {
      FaultPoints count(engine, FaultMode::Count, 0);
      ASSERT_EQ(1, go());
      for (size_t i = 0; i < count.trace().size(); ++i) {
        const std::string& call = count.trace()[i];
        if (call.compare(0, written.size(), written) == 0) writes.push_back(i + 1);
      }
    }
    EXPECT_EQ(large, Installed("LARGE.TXT"));
    ASSERT_GT(writes.size(), 8u) << "the file is written in many blocks";
    for (const int answer : {IDRETRY, IDCANCEL}) {
      SCOPED_TRACE(answer == IDRETRY ? "Retry" : "Cancel");
      fresh();
      const auto before = TreeListing(place_.path());
      std::string problem;
      int result;
      {
        FaultPoints faults(engine, FaultMode::Fail, writes[writes.size() / 2]);
        MessageBoxScript boxes;
        AnswerFileError(boxes, answer, &problem);
        result = go();
        EXPECT_TRUE(faults.fired());
      }
      EXPECT_NE(std::string::npos, problem.find("LARGE.TXT")) << problem;
      if (answer == IDRETRY) {
        EXPECT_EQ(1, result);
        EXPECT_EQ(large, Installed("LARGE.TXT"));
        EXPECT_TRUE(NoTemporaryFiles(target_));
      } else {
        EXPECT_EQ(0, result);
        EXPECT_EQ(before, TreeListing(place_.path()));
      }
    }
  }
}

TEST_F(Copy, AFileInUseAtTheTargetIsReportedAndCancelKeepsIt) {
  Existing("READ.ME", "an old one, open elsewhere", 1990);
  HANDLE open = CreateFileA((target_ + "READ.ME").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, open);
  const auto before = TreeListing(place_.path());
  std::string problem;
  MessageBoxScript boxes;
  CancelFileError(boxes, &problem);
  EXPECT_EQ(0, Go({"MAIN"}));
  CloseHandle(open);
  EXPECT_EQ(0u, problem.find("The file " + target_ + "READ.ME cannot be replaced: it may be in use.")) << problem;
  EXPECT_EQ(before, TreeListing(place_.path()));
}

// A scanner (antivirus, indexer) that opens each file for half a second the moment the
// engine goes to rename or delete it, shared for reading and writing but not for
// deleting: the engine's own imports hand the file to it first.
struct Scanner {
  static std::set<std::string> Seen;
  static int Collisions;
  static void Hold(const char* path) {
    if (!path || !Seen.insert(path).second) return;
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, &Scan, new Work{path, opened}, 0, nullptr));
    WaitForSingleObject(opened, 5000);
    CloseHandle(opened);
  }
  struct Work {
    std::string path;
    HANDLE opened;
  };
  static DWORD WINAPI Scan(void* data) {
    std::unique_ptr<Work> work(static_cast<Work*>(data));
    HANDLE file = CreateFileA(work->path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    SetEvent(work->opened);
    Sleep(500);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
  }
  static BOOL Counted(BOOL done) {
    if (!done && GetLastError() == ERROR_SHARING_VIOLATION) ++Collisions;
    return done;
  }
  static BOOL WINAPI Move(LPCSTR from, LPCSTR to) {
    Hold(from);
    return Counted(MoveFileA(from, to));
  }
  static BOOL WINAPI MoveEx(LPCSTR from, LPCSTR to, DWORD flags) {
    Hold(from);
    return Counted(MoveFileExA(from, to, flags));
  }
  static BOOL WINAPI Delete(LPCSTR name) {
    Hold(name);
    return Counted(DeleteFileA(name));
  }
};
std::set<std::string> Scanner::Seen;
int Scanner::Collisions = 0;

// Each rename and delete fails at first; the engine tries again quietly, and the
// installation ends complete with no question.
TEST_F(Copy, AScannerThatHoldsEachFileForHalfASecondMakesNoQuestion) {
  Existing("READ.ME", "an old one", 1990, FILE_ATTRIBUTE_READONLY);
  Existing("PLAIN.DAT", "an old one", 1990);
  const HMODULE engine = GetModuleHandleA("INSTENG.DLL");
  ImportPatch move(engine, "kernel32.dll", "MoveFileA", reinterpret_cast<const void*>(&Scanner::Move));
  ImportPatch moveEx(engine, "kernel32.dll", "MoveFileExA", reinterpret_cast<const void*>(&Scanner::MoveEx));
  ImportPatch remove(engine, "kernel32.dll", "DeleteFileA", reinterpret_cast<const void*>(&Scanner::Delete));
  std::string problem;
  MessageBoxScript boxes;
  CancelFileError(boxes, &problem);
  EXPECT_EQ(1, Go({"MAIN", "PLAIN"}));
  EXPECT_EQ("", problem);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_GE(Scanner::Collisions, 5) << "the renames into place, the backups' removal and the log's";
  EXPECT_NE(std::string::npos, Log().find("RESULT\tCOMPLETE")) << Log();
  EXPECT_EQ(ProductFiles().at("READ.ME"), Installed("READ.ME"));
  EXPECT_EQ(ProductFiles().at("PLAIN.DAT"), Installed("PLAIN.DAT"));
}

TEST_F(Copy, ATargetThatClimbsOutOfItsFolderCopiesNothing) {
  MessageBoxScript boxes;
  boxes.Answer(IDOK);
  const std::string escaping = target_ + "..\\..\\";
  ADDSECTIONTOCOPYLIST("MAIN", escaping.c_str());
  EXPECT_EQ(0, GOSETUP(owner_, 1));
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("The folder " + escaping + " cannot be used for the installation.", boxes.Boxes()[0].text);
  EXPECT_FALSE(Exists(escaping + "READ.ME"));
  EXPECT_FALSE(Exists(target_ + "READ.ME"));
}

}  // namespace

namespace {

TEST_F(Copy, AReadOnlyDestinationDriveIsReportedAndLeftAlone) {
  if (GetDriveTypeA("R:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no read-only drive R: (needs root)";
  const auto before = TreeListing("R:\\");
  target_ = "R:\\LXLM\\";
  SETLOGFILE("R:\\LXLM\\SETUP.LOG");
  std::string problem;
  MessageBoxScript boxes;
  CancelFileError(boxes, &problem);
  EXPECT_EQ(0, Go({"MAIN"}));
  EXPECT_EQ(0u, problem.find("The folder R:\\LXLM\\ cannot be created.")) << problem;
  EXPECT_EQ(before, TreeListing("R:\\"));
}

}  // namespace
