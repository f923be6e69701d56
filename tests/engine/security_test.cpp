// What a local user plants, or a disk's data says, never makes the copy write, delete
// or move anything outside the target: planted journals, links in the target, a file
// that expands far beyond what the script says, a log name the script's files take.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#include <winternl.h>

#include <functional>
#include <vector>

#include "enginedisks.h"
#include "importpatch.h"
#include "insteng.h"
#include "msgboxscript.h"
#include "testfiles.h"
#include "unsqzfile.h"

namespace {

std::string SystemDir() {
  char dir[MAX_PATH];
  GetSystemDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\";
}

// Every message box a test saw, for its failure message.
std::string Shown(const MessageBoxScript& boxes) {
  std::string text;
  for (const SeenBox& box : boxes.Boxes()) text += "\nbox: " + box.caption + ": " + box.text;
  return text;
}

class Planted : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CopyDisks(disks_.path(), &script_));
    disk1_ = disks_ / "DISK1\\";
    target_ = place_ / "LXLM\\";
    outside_ = place_ / "OUTSIDE\\";
    CreateDirectoryA(target_.c_str(), nullptr);
    CreateDirectoryA(outside_.c_str(), nullptr);
    CreateDirectoryA((outside_ + "EMPTY").c_str(), nullptr);
    WriteBytes(outside_ + "VICTIM.TXT", "another program's file");
    WriteBytes(outside_ + "HOSTS", "127.0.0.1 localhost");
    WriteBytes(outside_ + "WIN.INI", "[windows]");
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_EQ(1, SETUPINITIALIZE(0, disk1_.c_str(), disk1_.c_str()));
    SETVERIFYMODE(1);
    SETLOGFILE((target_ + "SETUP.LOG").c_str());
    outsideBefore_ = TreeListing(outside_);
  }
  void TearDown() override {
    EXPECT_EQ(outsideBefore_, TreeListing(outside_)) << "nothing outside the target changed";
    DestroyWindow(owner_);
  }
  int Go(std::initializer_list<const char*> sections) {
    for (const char* section : sections) ADDSECTIONTOCOPYLIST(section, target_.c_str());
    return GOSETUP(owner_, 1);
  }
  std::string OnDisk(const std::string& section, const std::string& destination) {
    for (const InfFile& file : script_.Find(section)->files) {
      if (file.destination == destination) return disks_ / script_.disks[file.disk - 1].folder + "\\" + file.diskName;
    }
    return "";
  }

  TempDir disks_, place_;
  SetupInf script_;
  std::string disk1_, target_, outside_;
  std::map<std::string, std::string> outsideBefore_;
  HWND owner_ = nullptr;
};

// The kinds of line a planted journal held when this was tried: each would have
// deleted, moved or replaced a file outside the target. The installation itself goes
// on and ends complete; the lines are named in the log and acted on not at all.
TEST_F(Planted, AJournalInTheTargetActsOnlyInsideIt) {
  const std::string evil = "LXEVIL" + std::to_string(GetCurrentProcessId()) + ".DLL";
  WriteBytes(target_ + "EVIL.DLL", "planted code");
  WriteBytes(target_ + "OWN.TXT", "an earlier run's file");
  const std::string lines[] = {
      "CREATED\t0\t\t" + outside_ + "VICTIM.TXT",
      "CREATED\t0\t\t" + target_ + "..\\OUTSIDE\\VICTIM.TXT",
      "FOLDER\t0\t\t" + outside_ + "EMPTY",
      "ASIDE\t0\t" + target_ + "EVIL.DLL\t" + SystemDir() + evil,
      "ASIDE\t0\t" + target_ + "EVIL.DLL\t" + outside_ + "HOSTS",
      "TEMP\t0\t\t" + outside_ + "WIN.INI",
      // Inside, and made: undone as a killed run's file.
      "CREATED\t0\t\t" + target_ + "OWN.TXT",
      "MADE\t0\t\t" + target_ + "OWN.TXT",
  };
  std::string journal;
  for (const std::string& line : lines) journal += line + "\r\n";
  ASSERT_TRUE(WriteBytes(target_ + "~SETUP.JNL", journal));

  EXPECT_EQ(1, Go({"MAIN"}));
  EXPECT_FALSE(Exists(SystemDir() + evil));
  EXPECT_EQ("planted code", ReadBytes(target_ + "EVIL.DLL"));
  EXPECT_FALSE(Exists(target_ + "OWN.TXT"));
  EXPECT_FALSE(Exists(target_ + "~SETUP.JNL"));
  const std::string log = ReadBytes(target_ + "SETUP.LOG");
  EXPECT_NE(std::string::npos, log.find("RECOVERED\t" + target_ + "~SETUP.JNL\r\n")) << log;
  for (size_t i = 0; i + 2 < std::size(lines); ++i) {
    std::string shown = lines[i];
    for (char& c : shown) c = c == '\t' ? ' ' : c;
    EXPECT_NE(std::string::npos, log.find("IGNORED\t" + shown + "\r\n")) << shown;
  }
  EXPECT_NE(std::string::npos, log.find("RESULT\tCOMPLETE"));
}

// A killed run moved a temporary file into place, then made a new temporary file that
// took the same free name (a name is counted from the clock): the recovery still takes
// the moved file for the run's own, and removes both.
TEST_F(Planted, AMoveIsKnownByItsTemporaryNameMadeAgain) {
  const std::string temp = target_ + "~LX1234.TMP";
  WriteBytes(target_ + "MOVED.DLL", "the killed run's file");
  WriteBytes(temp, "the next temporary file");
  const std::string journal = "TEMP\t0\t\t" + temp + "\r\nCREATED\t0\t" + temp + "\t" + target_ + "MOVED.DLL\r\n" +
                              "TEMP\t0\t\t" + temp + "\r\n";
  ASSERT_TRUE(WriteBytes(target_ + "~SETUP.JNL", journal));
  EXPECT_EQ(1, Go({"MAIN"}));
  EXPECT_FALSE(Exists(target_ + "MOVED.DLL"));
  EXPECT_FALSE(Exists(temp));
  EXPECT_EQ(std::string::npos, ReadBytes(target_ + "SETUP.LOG").find("IGNORED"));
}

// A journal planted as a link to another folder is neither followed nor written
// through (and the folder it points to stays, see TearDown). A link to a folder is no
// file the engine can remove: without its journal it installs nothing, and says why.
TEST_F(Planted, AJournalNameThatIsALinkIsNotFollowed) {
  if (!MakeLink(target_ + "~SETUP.JNL", outside_ + "EMPTY")) GTEST_SKIP() << "no links here";
  std::string problem;
  MessageBoxScript boxes;
  CancelFileError(boxes, &problem);
  EXPECT_EQ(0, Go({"DOS"}));
  EXPECT_EQ(0u, problem.find("The file " + target_ + "~SETUP.JNL cannot be ")) << problem;
  EXPECT_FALSE(Exists(outside_ + "EMPTY\\~SETUP.JNL"));
  EXPECT_FALSE(Exists(target_ + "DOS"));
}

// A folder of the target that is a link to another place: refused, named, and Cancel
// leaves everything as it was.
TEST_F(Planted, ALinkInTheTargetIsRefused) {
  if (!MakeLink(target_ + "SUB", outside_)) GTEST_SKIP() << "no links here";
  std::string problem;
  MessageBoxScript boxes;
  CancelFileError(boxes, &problem);
  EXPECT_EQ(0, Go({"MAIN"}));
  EXPECT_EQ(0u, problem.find("The folder " + target_ + "SUB is a link to another place. Setup installs nothing "
                             "through a link: choose another destination."))
      << "asked: " << problem << "\nlog:\n" << ReadBytes(target_ + "SETUP.LOG") << Shown(boxes);
  EXPECT_FALSE(Exists(outside_ + "DEEP"));
  EXPECT_FALSE(Exists(target_ + "READ.ME"));
}

// What a reparse point's tag says decides whether it is a link: a name surrogate
// (junction, mount point, symbolic link, a WSL link), a socket, or a tag that cannot be
// read is refused; a cloud placeholder, a deduplicated or compressed folder holds its
// own files. The folder SUB is a real link (Wine shows it as a reparse point); the tag
// the engine reads from it is given through its import of NtQueryInformationFile.
ULONG GivenTag = 0;
NTSTATUS NTAPI GiveTag(HANDLE handle, PIO_STATUS_BLOCK status, PVOID info, ULONG length,
                       FILE_INFORMATION_CLASS kind) {
  constexpr int kAttributeTag = 35;
  if (static_cast<int>(kind) != kAttributeTag || length < 2 * sizeof(ULONG)) {
    return NtQueryInformationFile(handle, status, info, length, kind);
  }
  static_cast<ULONG*>(info)[0] = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  static_cast<ULONG*>(info)[1] = GivenTag;
  status->Status = 0;
  status->Information = 2 * sizeof(ULONG);
  return 0;
}

TEST_F(Planted, OnlyReparsePointsThatStandForAnotherPlaceAreLinks) {
  const struct {
    const char* what;
    ULONG tag;
    bool link;
  } cases[] = {
      {"symbolic link", 0xA000000C, true},   {"junction or mount point", 0xA0000003, true},
      {"WSL link", 0xA000001D, true},        {"AF_UNIX socket", 0x80000023, true},
      {"tag unreadable", 0, true},           {"OneDrive placeholder", 0x9000001A, false},
      {"cloud files, another provider", 0x9000601A, false}, {"deduplicated", 0x80000013, false},
      {"WOF compressed", 0x80000017, false}, {"HSM archived", 0xC0000004, false},
  };
  ImportPatch patch(GetModuleHandleA("INSTENG.DLL"), "ntdll.dll", "NtQueryInformationFile",
                    reinterpret_cast<const void*>(&GiveTag));
  ASSERT_GT(patch.count(), 0u);
  int n = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    GivenTag = each.tag;
    const std::string elsewhere = place_ / ("ELSEWHERE" + std::to_string(++n) + "\\");
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    if (!MakeLink(target_ + "SUB", elsewhere)) GTEST_SKIP() << "no links here";
    std::string problem;
    MessageBoxScript boxes;
    CancelFileError(boxes, &problem);
    EXPECT_EQ(each.link ? 0 : 1, Go({"MAIN"})) << problem << Shown(boxes);
    EXPECT_EQ(each.link ? 0u : std::string::npos, problem.find("The folder " + target_ + "SUB is a link")) << problem;
    EXPECT_EQ(!each.link, Exists(elsewhere + "DEEP\\TEXT.TXT"));
    RemoveLink(target_ + "SUB");
  }
}

TEST_F(Planted, ATargetThatIsItselfALinkIsRefused) {
  RemoveTree(target_);
  if (!MakeLink(target_, outside_)) GTEST_SKIP() << "no links here";
  MessageBoxScript boxes;
  boxes.OnDialog(kFileError, [](HWND box) { PressButton(box, IDCANCEL); });
  EXPECT_EQ(0, Go({"DOS"}));
  EXPECT_EQ(0u, boxes.Unused());
}

// 256 MiB of zeros packed into a few hundred K, where the script says 10 bytes: the
// engine's memory stays where it was, the file is called damaged, nothing stays.
TEST_F(Planted, AFileThatExpandsBeyondItsSizeIsStoppedWithoutMemoryGrowing) {
  const std::string bomb = UnsqzEncode(std::string(256 << 20, '\0'));
  ASSERT_TRUE(WriteBytes(OnDisk("DOS", "DOS\\DOS.TXT"), bomb));
  PROCESS_MEMORY_COUNTERS before{}, after{};
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
  std::string problem;
  MessageBoxScript boxes;
  CancelFileError(boxes, &problem);
  EXPECT_EQ(0, Go({"DOS"}));
  ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
  EXPECT_EQ(0u, problem.find("The file " + OnDisk("DOS", "DOS\\DOS.TXT") + " on the disk is damaged.")) << problem;
  EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + (32u << 20));
  EXPECT_FALSE(Exists(target_ + "DOS"));
  EXPECT_NE(std::string::npos, ReadBytes(target_ + "SETUP.LOG").find("RESULT\tFAILED"));
}

// The log (whatever name MAIN gives it) and the journal are the engine's own.
TEST_F(Planted, AScriptFileThatWouldReplaceTheLogCopiesNothing) {
  SETLOGFILE((target_ + "READ.ME").c_str());
  MessageBoxScript boxes;
  boxes.Answer(IDOK);
  EXPECT_EQ(0, Go({"MAIN"}));
  ASSERT_EQ(1u, boxes.Boxes().size());
  EXPECT_EQ("The installation script names " + target_ + "READ.ME, which Setup keeps for itself. Nothing was copied.",
            boxes.Boxes()[0].text);
  EXPECT_FALSE(Exists(target_ + "BIG.BIN"));
}

// A local user's swap, made at the very instant the engine creates, renames or deletes
// something in the folder SUB of the target (or in the target itself): the folder is
// renamed away and a link to a folder outside, which holds files of the same names, is
// renamed into its place, both through the Win32 API, as a user on Windows would; then
// the engine's call is made, and the swap is taken back.
struct Swap {
  std::vector<std::string> folders;  // without their backslash
  std::string link;                  // the link to the folder outside
  int tried = 0, made = 0;
};
Swap* TheSwap = nullptr;

void SwapAround(const char* path, const std::function<void()>& call) {
  std::vector<std::string> swapped;
  for (const std::string& folder : TheSwap->folders) {
    if (_strnicmp(path, (folder + "\\").c_str(), folder.size() + 1) != 0) continue;
    ++TheSwap->tried;
    if (!MoveFileA(folder.c_str(), (folder + ".OLD").c_str())) continue;
    if (MoveFileA(TheSwap->link.c_str(), folder.c_str())) {
      ++TheSwap->made;
      swapped.push_back(folder);
    } else {
      MoveFileA((folder + ".OLD").c_str(), folder.c_str());
    }
  }
  call();
  for (const std::string& folder : swapped) {
    MoveFileA(folder.c_str(), TheSwap->link.c_str());
    MoveFileA((folder + ".OLD").c_str(), folder.c_str());
  }
}

HANDLE WINAPI SwapCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE model) {
  HANDLE file = INVALID_HANDLE_VALUE;
  SwapAround(name, [&] { file = CreateFileA(name, access, share, security, disposition, flags, model); });
  return file;
}
BOOL WINAPI SwapMoveFileA(LPCSTR from, LPCSTR to) {
  BOOL moved = FALSE;
  SwapAround(from, [&] { moved = MoveFileA(from, to); });
  return moved;
}
BOOL WINAPI SwapMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  BOOL moved = FALSE;
  SwapAround(from, [&] { moved = MoveFileExA(from, to, flags); });
  return moved;
}
BOOL WINAPI SwapDeleteFileA(LPCSTR name) {
  BOOL deleted = FALSE;
  SwapAround(name, [&] { deleted = DeleteFileA(name); });
  return deleted;
}

// Whatever a user swaps in while the copy writes, while Cancel rolls it back and while
// the icon stage rewrites the log, no file is written, moved or removed outside: every
// folder the engine writes in is held from the drive root down (open, without sharing
// its deletion), so the renames fail.
TEST_F(Planted, AFolderSwappedForALinkAtEveryCallLeadsNothingOutside) {
  const std::string mirror = outside_ + "MIRROR\\";
  CreateDirectoryA(mirror.c_str(), nullptr);
  CreateDirectoryA((mirror + "DEEP").c_str(), nullptr);
  WriteBytes(mirror + "DEEP\\TEXT.TXT", ProductFiles().at("SUB\\DEEP\\TEXT.TXT"));
  if (!MakeLink(place_ / "LINK", mirror)) GTEST_SKIP() << "no links here";
  outsideBefore_ = TreeListing(outside_);
  Swap swap{{target_.substr(0, target_.size() - 1), target_ + "SUB", target_ + "SUB\\DEEP"}, place_ / "LINK"};
  TheSwap = &swap;
  const HMODULE engine = GetModuleHandleA("INSTENG.DLL");
  for (const int answer : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(answer == IDOK ? "complete" : "cancelled at the last file, rolled back");
    RemoveTree(target_ + "SUB");
    ImportPatch create(engine, "kernel32.dll", "CreateFileA", reinterpret_cast<const void*>(&SwapCreateFileA));
    ImportPatch move(engine, "kernel32.dll", "MoveFileA", reinterpret_cast<const void*>(&SwapMoveFileA));
    ImportPatch remove(engine, "kernel32.dll", "DeleteFileA", reinterpret_cast<const void*>(&SwapDeleteFileA));
    ImportPatch moveEx(engine, "kernel32.dll", "MoveFileExA", reinterpret_cast<const void*>(&SwapMoveFileExA));
    MessageBoxScript boxes;
    boxes.Answer(IDYES);  // "Do you want to stop the installation?"
    if (answer == IDCANCEL) boxes.OnDialog(kFileError, [](HWND box) { PressButton(box, IDCANCEL); });
    // Cancel: the log's folder as a file name makes the last write fail.
    if (answer == IDCANCEL) CreateDirectoryA((target_ + "PLAIN.DAT").c_str(), nullptr);
    Go({"MAIN", "PLAIN"});
    RemoveDirectoryA((target_ + "PLAIN.DAT").c_str());
    if (answer == IDOK) {
      // The icon stage: the group goes on record in the log.
      // A name of its own: a group left by a run that failed would not be made again.
      ADDPROGMANGROUP(("LX Swap Probe " + std::to_string(GetCurrentProcessId())).c_str());
      const std::string log = ReadBytes(target_ + "SETUP.LOG");
      const size_t group = log.find("GROUP\t");
      ASSERT_NE(std::string::npos, group) << log;
      RemoveTree(log.substr(group + 6, log.find("\r\n", group) - group - 6));
    }
    EXPECT_GT(swap.tried, 0);
    EXPECT_EQ(0, swap.made) << "a folder the copy writes in was renamed away";
    EXPECT_EQ(outsideBefore_, TreeListing(outside_));
  }
  TheSwap = nullptr;
  RemoveLink(place_ / "LINK");
}

}  // namespace

namespace {

// The flags of every open of a file under `DisksRead`, by the engine's CreateFileA; the
// read-ahead opens them from a thread of its own.
std::string DisksRead;
CRITICAL_SECTION ReadsLock;
std::vector<std::pair<std::string, DWORD>> Reads;

HANDLE WINAPI RecordCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
  if (_strnicmp(name, DisksRead.c_str(), DisksRead.size()) == 0) {
    EnterCriticalSection(&ReadsLock);
    Reads.emplace_back(name, flags);
    LeaveCriticalSection(&ReadsLock);
  }
  return CreateFileA(name, access, share, security, disposition, flags, model);
}

}  // namespace

// A disk may be a share somebody else can write, with a link on the way to another
// computer: every disk file is opened as itself, not through a link, and lends that
// computer an identification only, never the administrator's token to act with.
TEST_F(Planted, EveryDiskFileIsOpenedThroughNoLinkLendingAnIdentificationOnly) {
  InitializeCriticalSection(&ReadsLock);
  DisksRead = disks_.path();
  Reads.clear();
  {
    ImportPatch patch(GetModuleHandleA("INSTENG.DLL"), "kernel32.dll", "CreateFileA",
                      reinterpret_cast<const void*>(&RecordCreateFileA));
    ASSERT_GT(patch.count(), 0u);
    ASSERT_EQ(1, Go({"MAIN"}));
  }
  DeleteCriticalSection(&ReadsLock);
  ASSERT_GT(Reads.size(), 3u);
  constexpr DWORD kWanted = FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
  for (const auto& read : Reads) {
    EXPECT_EQ(kWanted, read.second & (kWanted | SECURITY_DELEGATION | SECURITY_IMPERSONATION)) << read.first;
  }
}
