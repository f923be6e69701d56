// SETUP.EXE end to end under Wine: real disk folders, the real program, the UI robot
// answering its boxes, and the files it leaves in the staging and system directories.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "robot.h"
#include "e2esupport.h"
#include "testfiles.h"
#include "unsqzfile.h"

namespace {

// The list UseDisk gives a fresh disk. Cases compare the staged SETUP.LST with it byte for byte,
// so its CRLF line ends count as much as the names.
const char kUsableList[] = "[Files]\r\nFile1=MAIN.EXE\r\nFile2=HELPER.DLL\r\n";


// GetSystemDirectoryA gives the path without a closing backslash (unless it is a root), so callers
// add their own before a file name.
std::string SystemDir() {
  char dir[MAX_PATH];
  GetSystemDirectoryA(dir, MAX_PATH);
  return dir;
}

// One entry more than the limit of 60, from File1=F1.DLL to File61=F61.DLL. The names stay short
// and plain so that the count is the one limit the list breaks.
std::string SixtyOneEntries() {
  std::string list = "[Files]\r\n";
  for (int i = 1; i <= 61; ++i) list += "File" + std::to_string(i) + "=F" + std::to_string(i) + ".DLL\r\n";
  return list;
}

// Takes its argument by value because CharUpperA changes the buffer in place. The cases need it
// because SETUP shows the disk's path, and hands it to MAIN, in upper case.
std::string Upper(std::string text) {
  CharUpperA(&text[0]);
  return text;
}


// The language of the Windows settings, which SETUP reads as WIN.INI [intl] sLanguage.

class SetupRun : public ::testing::Test {
 protected:
  // The staging directory has a fixed place under the Windows directory, so a folder left by
  // another run would make SETUP ask its question about old staging before anything else. It is
  // removed here as well as in TearDown because a run that was cut short never reaches TearDown.
  // The language is a setting outside the temporary folder too and is put back the same way.
  void SetUp() override {
    RemoveTree(staging_);
    SetLanguage("ENU");
    UseDisk("DISK1");
  }
  void TearDown() override {
    RemoveTree(staging_);
    SetLanguage("ENU");
  }

  // A fresh disk folder with SETUP.EXE, SETUP.INF, UNSQZ.XXX, the probe as MAIN.EXE
  // (packed for the library) and the helper DLL (packed too).
  void UseDisk(const std::string& folder) {
    // disk_ ends in a backslash, and file names are appended to it directly throughout. A case
    // that points disk_ elsewhere must keep that ending.
    disk_ = temp_ / (folder + "\\");
    ASSERT_TRUE(MakeSetupDisk(disk_));
    Put("SETUP.LST", kUsableList);
  }

  // The ASSERT macros of gtest need a function returning void, and a failure leaves this helper
  // only: the case that called it goes on with the failure recorded.
  void Put(const std::string& name, const std::string& bytes) { ASSERT_TRUE(WriteBytes(disk_ + name, bytes)); }
  void Remove(const std::string& name) { DeleteFileA((disk_ + name).c_str()); }
  std::string Staged(const std::string& name) { return ReadBytes(staging_ + name); }

  // Runs SETUP.EXE from the disk under a scenario of scenarios\; false on a mismatch,
  // with the robot's transcript in the failure message.
  bool Runs(const std::string& scenario, const char* language = "ENU") {
    // Opened in binary so that the robot gets the steps with the line ends the scenario file has.
    // When the file cannot be opened, the failure is recorded and the && below returns false
    // without starting SETUP.
    std::ifstream file(ProgramDir() + "scenarios\\" + scenario + ".txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) ADD_FAILURE() << "no scenario " << scenario;
    return file && RunsSteps(text.str(), language);
  }
  // The same with the scenario's own text, driven by `robot` when given.
  bool RunsSteps(const std::string& steps, const char* language = "ENU", Robot* robot = nullptr) {
    // A case that registers its own calls can pass a separate robot, so that they do not stay
    // behind in the shared one.
    Robot& r = robot ? *robot : robot_;
    SetLanguage(language);
    // These names are what the steps write in braces: {disk} becomes the folder in upper case, as
    // SETUP's boxes show it, so the expected texts hold on any machine.
    r.Define("disk", Upper(disk_));
    r.Define("staging", staging_);
    // The same directory without its closing backslash, for the question about an old staging
    // directory, which names it that way.
    r.Define("stagingpath", staging_.substr(0, staging_.size() - 1));
    r.Define("system", SystemDir() + "\\");
    // Load comes first and && stops there on steps it rejects, so SETUP is not started with
    // nothing to answer its boxes. The disk is passed as the second argument beside the program's
    // path.
    const bool passed = r.Load(steps) && r.Run(disk_ + "SETUP.EXE", disk_);
    if (!passed) ADD_FAILURE() << r.Failure() << "\ntranscript:\n" << r.Transcript();
    return passed;
  }

  std::string MainCommandLine(const std::string& sourceDir) {
    return staging_ + "MAIN.EXE " + sourceDir + " " + staging_;
  }

  TempDir temp_;
  std::string disk_;
  // Ends in a backslash like disk_. Cases that need the directory's own name, to put a link or a
  // file in its place, cut the last character off.
  const std::string staging_ = WindowsDir() + "\\~SETUPS\\";
  Robot robot_;
};

TEST_F(SetupRun, StagesEverythingAndStartsMainWithTheExactCommandLine) {
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ(kUsableList, Staged("SETUP.LST"));
  EXPECT_EQ(ReadBytes(disk_ + "SETUP.INF"), Staged("SETUP.INF"));
  EXPECT_EQ(ReadBytes(ProgramDir() + "UNSQZ.DLL"), Staged("UNSQZ.DLL"));
  EXPECT_EQ(DiskPiece("PROBE.EXE"), Staged("MAIN.EXE"));   // expanded through UNSQZ
  EXPECT_EQ(DiskPiece("HELPER.DLL"), Staged("HELPER.DLL"));
  // CMDLINE.TXT is written by the probe that was staged as MAIN.EXE, from the command line it
  // received. Its presence therefore proves that MAIN ran, and other cases use its absence to show
  // that MAIN did not.
  EXPECT_EQ(MainCommandLine(Upper(disk_)), Staged("CMDLINE.TXT"));
}

// The disks as a vendor makes them: mkdisks (its Windows build) from a manifest.
TEST_F(SetupRun, StagesFromDisksThatMkdisksMade) {
  // The folder the manifest calls PROGRAMS. It gets the plain, unpacked programs, since packing
  // them is the work of mkdisks in this case.
  const std::string programs = temp_ / "PROGRAMS\\";
  CreateDirectoryA(programs.c_str(), nullptr);
  CopyFileA((ProgramDir() + "SETUP.EXE").c_str(), (programs + "SETUP.EXE").c_str(), FALSE);
  CopyFileA((ProgramDir() + "UNSQZ.DLL").c_str(), (programs + "UNSQZ.DLL").c_str(), FALSE);
  WriteBytes(programs + "MAIN.EXE", DiskPiece("PROBE.EXE"));
  WriteBytes(programs + "HELPER.DLL", DiskPiece("HELPER.DLL"));
  WriteBytes(temp_ / "PROBE.INI",
             "[Product]\r\nName=Probe\r\nUninstall=no\r\nPrograms=PROGRAMS\r\nSource=.\r\nTime=19940601T120000\r\n"
             "[System]\r\nMAIN.EXE\r\nHELPER.DLL\r\n[Component MAIN]\r\nPROBE.INI\r\n");
  // Runs in the temporary folder, against which the relative names PROBE.INI and DISKS are
  // resolved.
  ASSERT_EQ(0, RunAndWait("\"" + ProgramDir() + "mkdisks.exe\" PROBE.INI --out DISKS" + ProgramsArchFlag(), temp_.path()));
  // From here on the disk is the one mkdisks made; the DISK1 that SetUp prepared plays no further
  // part.
  disk_ = temp_ / "DISKS\\DISK1\\";
  // Makes sure the program was packed. With a plain MAIN.EXE on the disk the later comparison
  // could pass without any expansion.
  ASSERT_TRUE(Exists(disk_ + "MAIN.EX_"));
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ("[Files]\r\nFile1=MAIN.EXE\r\nFile2=HELPER.DLL\r\n", Staged("SETUP.LST"));
  EXPECT_EQ(ReadBytes(disk_ + "SETUP.INF"), Staged("SETUP.INF"));
  EXPECT_EQ(ReadBytes(ProgramDir() + "UNSQZ.DLL"), Staged("UNSQZ.DLL"));  // from our SZDD, by lz32
  EXPECT_EQ(DiskPiece("PROBE.EXE"), Staged("MAIN.EXE"));                 // from our gzip, by UNSQZ
  EXPECT_EQ(DiskPiece("HELPER.DLL"), Staged("HELPER.DLL"));
  EXPECT_EQ(MainCommandLine(Upper(disk_)), Staged("CMDLINE.TXT"));
}

// A CD of the whole set (mkdisks --iso) holds SETUP.EXE at its root too, beside the
// disks' folders: started there, its disk is DISK1\.
TEST_F(SetupRun, FromTheRootOfAWholeSetItsDiskIsDiskOne) {
  // The parent folder is made first, then the ordinary disk one level below it.
  CreateDirectoryA((temp_ / "CD").c_str(), nullptr);
  UseDisk("CD\\DISK1");
  const std::string disk1 = disk_, root = temp_ / "CD\\";
  ASSERT_TRUE(CopyFileA((disk1 + "SETUP.EXE").c_str(), (root + "SETUP.EXE").c_str(), FALSE));
  // Runs starts SETUP.EXE from disk_, so this selects the copy in the root, which has none of the
  // other setup files beside it. The expectations below use disk1, where the files were really
  // taken from.
  disk_ = root;
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ(MainCommandLine(Upper(disk1)), Staged("CMDLINE.TXT"));
  EXPECT_EQ(ReadBytes(disk1 + "SETUP.INF"), Staged("SETUP.INF"));
}

TEST_F(SetupRun, ACompressedListIsStagedExpandedAndPlainNamesWork) {
  Put("SETUP.LST", DiskPiece("LIST.SZ"));  // SZDD under its own name
  // The packed form is preferred when both are present, so it has to go for the plain MAIN.EXE to
  // be used.
  Remove("MAIN.EX_");
  Put("MAIN.EXE", DiskPiece("PROBE.EXE"));
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ(kUsableList, Staged("SETUP.LST"));
  EXPECT_EQ(DiskPiece("PROBE.EXE"), Staged("MAIN.EXE"));
  EXPECT_EQ(MainCommandLine(Upper(disk_)), Staged("CMDLINE.TXT"));
}

TEST_F(SetupRun, TheCompressedFormWinsWhenBothAreOnTheDisk) {
  Put("MAIN.EXE", "not a program");
  // The first name is in lower case and still has to find the packed MAIN.EX_. FINISH.EXE is
  // listed as well, yet the run must stay silent and must not stage it.
  Put("SETUP.LST", "[Files]\r\nFile1=main.exe\r\nFile2=SETUP.INF\r\nFile3=FINISH.EXE\r\n");
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ(DiskPiece("PROBE.EXE"), Staged("MAIN.EXE"));
  EXPECT_TRUE(Exists(staging_ + "CMDLINE.TXT"));
  EXPECT_FALSE(Exists(staging_ + "FINISH.EXE"));
}

TEST_F(SetupRun, ABlankInTheDiskFolderGoesAsItsShortForm) {
  UseDisk("DISK ONE");
  ASSERT_TRUE(Runs("silent"));
  char shortForm[MAX_PATH];
  // Asks Windows for the short form rather than spelling it out, because the generated part of
  // such a name depends on what else is in the folder. The path must exist for the call to
  // succeed.
  ASSERT_NE(0u, GetShortPathNameA(disk_.c_str(), shortForm, MAX_PATH));
  const std::string expected = Upper(shortForm);
  // GetShortPathNameA can hand back the long name where no short one is kept. This check keeps the
  // case from comparing against a path that still has its blank.
  EXPECT_EQ(std::string::npos, expected.find(' '));
  EXPECT_EQ(MainCommandLine(expected), Staged("CMDLINE.TXT"));
}

// Started from a network share: SourceDir is the share's folder with its backslash, and
// MAIN gets it. (Under Wine a share is a folder of the prefix's dosdevices\unc, reached
// here through Z:, the Unix root; Wine gives SETUP its path as "UNC\SERVER\...".)
TEST_F(SetupRun, FromANetworkShare) {
  std::string devices = UnixPath("C:\\");
  if (devices.size() < 4) GTEST_SKIP() << "not under Wine";
  // Cuts the last three characters and puts the Z: drive in front: /home/u/.wine/dosdevices/c:/
  // becomes Z:/home/u/.wine/dosdevices/, and the loop below turns the slashes round.
  devices = "Z:" + devices.substr(0, devices.size() - 3);  // without "c:/"
  for (char& c : devices) c = c == '/' ? '\\' : c;
  // The process id keeps the server's name apart from that of another test process running at the
  // same time in the same prefix.
  const std::string server = "lxsrv" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA((devices + "unc").c_str(), nullptr);
  CreateDirectoryA((devices + "unc\\" + server).c_str(), nullptr);
  const std::string share = devices + "unc\\" + server + "\\share";
  ASSERT_TRUE(MakeLink(share, temp_.path()));
  disk_ = "\\\\" + server + "\\share\\DISK1\\";
  // The result is kept and asserted only after the clean-up, since an ASSERT here would leave the
  // link and the server's folder behind in the prefix. The link goes first because
  // RemoveDirectoryA needs an empty folder.
  const bool ran = Runs("silent");
  RemoveLink(share);
  RemoveDirectoryA((devices + "unc\\" + server).c_str());
  ASSERT_TRUE(ran);
  EXPECT_EQ(MainCommandLine(Upper(disk_)), Staged("CMDLINE.TXT"));
}

// A folder whose name has characters outside the ANSI code page: SETUP goes on from its
// short name, which Wine gives it too.
TEST_F(SetupRun, AFolderNamedOutsideTheCodePageGoesAsItsShortForm) {
  // The temporary path is widened character by character, which holds for plain ASCII paths. The
  // four letters added are Cyrillic, so a Western code page has no place for them.
  const std::wstring folder = std::wstring(temp_.path().begin(), temp_.path().end()) + L"\x0414\x0418\x0421\x041A";
  // The closing backslash is left off, so that both arguments name the folder itself. The disk is
  // renamed after it was filled because the helpers that fill it take ANSI paths.
  ASSERT_TRUE(MoveFileW(std::wstring(disk_.begin(), disk_.end() - 1).c_str(), folder.c_str()));
  wchar_t shortForm[MAX_PATH];
  ASSERT_NE(0u, GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH));
  char ansi[MAX_PATH];
  WideCharToMultiByte(CP_ACP, 0, shortForm, -1, ansi, MAX_PATH, nullptr, nullptr);
  disk_ = std::string(ansi) + "\\";
  // One UTF-16 unit takes at most three bytes in UTF-8 (a surrogate pair takes four for its two
  // units), so three times MAX_PATH is enough.
  char utf8[MAX_PATH * 3];
  WideCharToMultiByte(CP_UTF8, 0, (folder + L"\\SETUP.EXE").c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
  SetLanguage("ENU");
  // This case does the work of RunsSteps itself: the program has to be started by its long name in
  // UTF-8, while RunsSteps would build the path from disk_, which now holds the short one.
  robot_.Define("disk", Upper(disk_));
  std::ifstream file(ProgramDir() + "scenarios\\silent.txt", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  ASSERT_TRUE(robot_.Load(text.str()) && robot_.Run(std::string("\"") + utf8 + "\"", temp_.path()))
      << robot_.Failure() << "\ntranscript:\n" << robot_.Transcript();
  // A question mark is what a conversion to the ANSI code page usually puts for a character it
  // cannot hold, so one here would mean that MAIN was given the damaged long name.
  EXPECT_EQ(std::string::npos, Staged("CMDLINE.TXT").find('?'));
  EXPECT_EQ(MainCommandLine(Upper(disk_)), Staged("CMDLINE.TXT"));
}

TEST_F(SetupRun, ListsWithoutEntriesOrWithoutAFilesSection) {
  // Differs from the list in the next case by its line break alone: with the break it is a section
  // without entries and no error, without it the section is not found and SETUP stops.
  Put("SETUP.LST", "[Files]\r\n");  // read, but lists nothing: no MAIN.EXE, a silent end
  ASSERT_TRUE(Runs("silent"));
  // The library is staged whatever the list names, so its presence shows that SETUP got past
  // reading the list.
  EXPECT_TRUE(Exists(staging_ + "UNSQZ.DLL"));
  EXPECT_FALSE(Exists(staging_ + "MAIN.EXE"));
  EXPECT_FALSE(Exists(staging_ + "CMDLINE.TXT"));
}

TEST_F(SetupRun, NoFilesSectionIsFatal) {
  Put("SETUP.LST", "[Files]");  // one line without a line break
  ASSERT_TRUE(Runs("no-files-section"));
  EXPECT_FALSE(Exists(staging_ + "UNSQZ.DLL"));
}

TEST_F(SetupRun, AnEntryThatIsNoPlainNameStopsSetupBeforeAnythingIsCopied) {
  // The good entry comes first on purpose. If names were checked one at a time during the copying,
  // MAIN.EXE would already be staged when the second one is refused.
  Put("SETUP.LST", "[Files]\r\nFile1=MAIN.EXE\r\nFile2=..\\..\\WIN.INI\r\n");
  ASSERT_TRUE(Runs("unsafe-entry"));
  EXPECT_FALSE(Exists(staging_ + "UNSQZ.DLL"));
  EXPECT_FALSE(Exists(staging_ + "MAIN.EXE"));
}

TEST_F(SetupRun, TheLibraryMissingStopsTheTransfer) {
  Remove("UNSQZ.XXX");
  ASSERT_TRUE(Runs("library-missing"));
  EXPECT_FALSE(Exists(staging_ + "MAIN.EXE"));
}

TEST_F(SetupRun, ASourceThatAppearsBeforeYesIsFound) {
  Remove("HELPER.DL_");
  // A "call supply" step runs this while SETUP waits at its question, so the file appears between
  // the failed attempt and the retry.
  robot_.OnCall("supply", [this] { Put("HELPER.DL_", DiskPiece("HELPER.DL_")); });
  ASSERT_TRUE(Runs("source-appears"));
  EXPECT_EQ(DiskPiece("HELPER.DLL"), Staged("HELPER.DLL"));
  EXPECT_TRUE(Exists(staging_ + "CMDLINE.TXT"));
}

TEST_F(SetupRun, ADamagedPackedFileIsAFailedCopyAndLeavesNothing) {
  const std::string packed = DiskPiece("HELPER.DL_");
  // Only the last ten bytes are missing, so the packed file is still found and opened and the
  // trouble comes during its expansion. The part already expanded must not stay behind as
  // HELPER.DLL.
  Put("HELPER.DL_", packed.substr(0, packed.size() - 10));
  ASSERT_TRUE(Runs("copy-failed"));
  EXPECT_FALSE(Exists(staging_ + "HELPER.DLL"));
  EXPECT_FALSE(Exists(staging_ + "CMDLINE.TXT"));
}

TEST_F(SetupRun, AMainThatCannotStartGetsTheOneMessage) {
  // Without the packed form SETUP takes the plain MAIN.EXE, a text. It is copied without trouble
  // and fails only when it is to be started.
  Remove("MAIN.EX_");
  Put("MAIN.EXE", "not a program");
  ASSERT_TRUE(Runs("main-not-startable"));
}

TEST_F(SetupRun, AnOldStagingDirectoryIsDeletedOnYes) {
  CreateDirectoryA(staging_.c_str(), nullptr);
  WriteBytes(staging_ + "OLD.DLL", "left over");
  ASSERT_TRUE(Runs("old-staging-yes"));
  EXPECT_FALSE(Exists(staging_ + "OLD.DLL"));
  EXPECT_TRUE(Exists(staging_ + "CMDLINE.TXT"));
}

// SETUP killed half way through staging (MAIN.EXE there, HELPER.DLL not: it is asking
// for the helper): the next SETUP finds the old staging directory and stages everything
// again. The kill waits for that box rather than landing at a random moment, which may
// be as SETUP starts MAIN: under Wine a program whose parent dies while it starts hangs.
TEST_F(SetupRun, ASetupKilledWhileItStagesIsRunAgainFromTheStart) {
  Remove("HELPER.DL_");
  // A robot of its own for the killed run, so that the shared one has had no part in it when Runs
  // uses it for the second start.
  Robot first;
  first.OnCall("kill", [] {
    // #32770 is the window class of Windows dialogs, message boxes included. The process to kill
    // is found through its box; if there is no box, the id stays 0, OpenProcess gives no handle
    // and nothing is killed.
    HWND box = FindWindowA("#32770", "Setup");
    DWORD process = 0;
    GetWindowThreadProcessId(box, &process);
    HANDLE setup = OpenProcess(PROCESS_TERMINATE, FALSE, process);
    if (setup) {
      // The exit code 9 is what the step "end 9" waits for, which tells the kill from an ordinary
      // end.
      TerminateProcess(setup, 9);
      CloseHandle(setup);
    }
  });
  ASSERT_TRUE(first.Load("box Setup | stop | yesno | none | System source file not found.{n}"
                         "Setup can 't open HELPER.DLL{n}Maybe wrong disk is in this drive.{n}{n}"
                         "Do you want to retry?\ncall kill\nend 9\n") &&
              first.Run(disk_ + "SETUP.EXE", disk_))
      << first.Failure() << "\ntranscript:\n" << first.Transcript();
  // Confirms that the kill fell between the two files. Without a staged MAIN.EXE the second run
  // would not be starting from a half finished directory.
  ASSERT_EQ(DiskPiece("PROBE.EXE"), Staged("MAIN.EXE"));
  Put("HELPER.DL_", DiskPiece("HELPER.DL_"));
  ASSERT_TRUE(Runs("old-staging-yes"));
  EXPECT_EQ(DiskPiece("PROBE.EXE"), Staged("MAIN.EXE"));
  EXPECT_EQ(DiskPiece("HELPER.DLL"), Staged("HELPER.DLL"));
  EXPECT_EQ(MainCommandLine(Upper(disk_)), Staged("CMDLINE.TXT"));
}

TEST_F(SetupRun, AReadOnlyFileBringsTheQuestionBackAndNoEnds) {
  CreateDirectoryA(staging_.c_str(), nullptr);
  WriteBytes(staging_ + "LOCKED.DLL", "read-only");
  // DeleteFileA refuses a read-only file, so the directory cannot be emptied on Yes and SETUP has
  // to ask again. The missing SETUP.LST below shows that No ended it before any staging.
  SetFileAttributesA((staging_ + "LOCKED.DLL").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(Runs("old-staging-yes-then-no"));
  EXPECT_TRUE(Exists(staging_ + "LOCKED.DLL"));
  EXPECT_FALSE(Exists(staging_ + "SETUP.LST"));
}

TEST_F(SetupRun, AStagingDirectoryThatIsALinkNeverLosesWhatItPointsTo) {
  TempDir target;
  WriteBytes(target / "KEEP.TXT", "not Setup's");
  const std::string link = staging_.substr(0, staging_.size() - 1);
  ASSERT_TRUE(MakeLink(link, target.path()));
  // Wine cannot remove a link from the Windows side: the question comes back.
  const bool ran = Runs("old-staging-yes-then-no");
  EXPECT_EQ("not Setup's", ReadBytes(target / "KEEP.TXT"));
  // The link is removed before the run's result is checked, and the checks do not return early, so
  // TearDown does not meet a link in the place of the staging directory.
  RemoveLink(link);
  EXPECT_TRUE(ran);
}

TEST_F(SetupRun, ALinkInsideTheOldStagingDirectoryIsNotFollowed) {
  TempDir target;
  WriteBytes(target / "KEEP.TXT", "not Setup's");
  CreateDirectoryA(staging_.c_str(), nullptr);
  WriteBytes(staging_ + "OLD.DLL", "left over");
  ASSERT_TRUE(MakeLink(staging_ + "LINKED", target.path()));
  // The plain file beside the link is deleted, but the link keeps the directory from going away,
  // so the question returns and is answered No.
  const bool ran = Runs("old-staging-yes-then-no");
  EXPECT_EQ("not Setup's", ReadBytes(target / "KEEP.TXT"));
  EXPECT_FALSE(Exists(staging_ + "OLD.DLL"));
  RemoveLink(staging_ + "LINKED");
  EXPECT_TRUE(ran);
}

TEST_F(SetupRun, ADiskFolderTooLongForSetupIsRefused) {
  // Each round adds ten characters until the temporary path and the folder reach 125 together.
  // With a temporary path of 40 characters, DISK1 makes 45 and eight rounds bring it to 125.
  std::string folder = "DISK1";
  while ((temp_.path() + folder).size() < 125) folder += "\\SUBFOLDER";
  std::string path = temp_.path();
  // Makes the folders one level at a time, because CreateDirectoryA does not make missing parents.
  // For DISK1\SUBFOLDER the slash is at 5: the first round makes DISK1 and goes on at 6, the
  // second finds no slash, makes SUBFOLDER and ends the loop. DISK1 exists since SetUp, and that
  // failure is ignored.
  for (size_t start = 0; start != std::string::npos;) {
    const size_t slash = folder.find('\\', start);
    path += folder.substr(start, slash == std::string::npos ? std::string::npos : slash - start) + "\\";
    CreateDirectoryA(path.c_str(), nullptr);
    start = slash == std::string::npos ? slash : slash + 1;
  }
  UseDisk(folder);
  ASSERT_TRUE(Runs("disk-folder-too-long"));
  EXPECT_FALSE(Exists(staging_));
}

TEST_F(SetupRun, FrenchFromTheWindowsSettings) {
  // An empty old staging directory is enough to bring up the question, whose text shows the
  // language chosen. The setting is in lower case here and in capitals in the other French cases,
  // so its case must not matter.
  CreateDirectoryA(staging_.c_str(), nullptr);
  ASSERT_TRUE(Runs("old-staging-french", "fra"));
  EXPECT_TRUE(Exists(staging_ + "CMDLINE.TXT"));
}

TEST_F(SetupRun, OtherFrenchSettingsAreEnglish) {
  CreateDirectoryA(staging_.c_str(), nullptr);
  // FRC is the Windows code for Canadian French. Only the exact FRA selects French, so the English
  // scenario must match.
  ASSERT_TRUE(Runs("old-staging-yes", "FRC"));
}

TEST_F(SetupRun, FrenchSourceQuestion) {
  Remove("HELPER.DL_");
  ASSERT_TRUE(Runs("source-missing-french", "FRA"));
  EXPECT_FALSE(Exists(staging_ + "CMDLINE.TXT"));
}

// Every question and refusal of SETUP that the other cases do not read, in the
// language it is asked in (the steps in UTF-8, as the robot reads them), with what the answer leads to: Yes after the cause went
// (a "supply" step puts the file back) ends as a clean run, No stops with MAIN not
// started.
TEST_F(SetupRun, EachQuestionAndRefusalInEachLanguage) {
  const std::string started = "end 0\n";
  // One row for one box: prepare changes a fresh disk so that the box comes up, steps are the
  // robot's script with {n} for a line break, and mainStarts says whether MAIN must have run in
  // the end. The texts are matched as SETUP shows them, odd spacing and spelling included, so a
  // change to a message needs the same change here.
  const struct Case {
    const char* name;
    const char* language;
    std::function<void()> prepare;
    std::string steps;
    bool mainStarts;
  } cases[] = {
      {"SETUP.LST missing, Yes once it is back", "ENU", [this] { Remove("SETUP.LST"); },
       u8"box Setup | stop | yesno | none | Error during SETUP.LST transfert.{n}Can' t copy {disk}SETUP.LST to "
       "{staging}SETUP.LST{n}{n}Do you want to retry ?\ncall supply\npress yes\n" + started, true},
      {"SETUP.LST missing, No", "FRA", [this] { Remove("SETUP.LST"); },
       u8"box Setup | stop | yesno | none | Erreur de copie de SETUP.LST.{n}Impossible de copier {disk}SETUP.LST vers "
       "{staging}SETUP.LST{n}{n}Souhaitez vous recommencer?\npress no\nend 0\n", false},
      // SETUP.EXE opened inside a .zip: Explorer runs it alone from a temporary folder.
      {"none of its files beside it", "ENU", [this] { Remove("SETUP.LST"); Remove("SETUP.INF"); },
       u8"box Setup | stop | ok | none | Setup finds none of its files beside it in:{n}{disk}{n}{n}If you opened it "
       "inside a compressed (.zip) folder, extract all the files first (Extract All), then start SETUP.EXE from the "
       "folder they were extracted to.\npress ok\nend 0\n", false},
      {"none of its files beside it", "FRA", [this] { Remove("SETUP.LST"); Remove("SETUP.INF"); },
       u8"box Setup | stop | ok | none | L'installation ne trouve aucun de ses fichiers à côté d'elle dans :{n}{disk}"
       "{n}{n}Si vous l'avez ouverte dans un dossier compressé (.zip), extrayez d'abord tous les fichiers (Extraire "
       "tout), puis lancez SETUP.EXE depuis le dossier où ils ont été extraits.\npress ok\nend 0\n", false},
      {"SETUP.INF missing, No", "ENU", [this] { Remove("SETUP.INF"); },
       u8"box Setup | stop | yesno | none | Error during SETUP.INF transfert.{n}Can' t copy {disk}SETUP.INF to "
       "{staging}SETUP.INF{n}{n}Do you want to retry ?\npress no\nend 0\n", false},
      {"SETUP.INF missing, Yes once it is back", "FRA", [this] { Remove("SETUP.INF"); },
       u8"box Setup | stop | yesno | none | Erreur de copie de SETUP.INF.{n}Impossible de copier {disk}SETUP.INF vers "
       "{staging}SETUP.INF{n}{n}Souhaitez vous recommencer?\ncall supply\npress yes\n" + started, true},
      {"a custom control not on the disk", "ENU", [this] { Put("SETUP.LST", "[Files]\r\nFile1=LXGONE.VBX\r\n"); },
       u8"box Setup | stop | yesno | none | System source file not found.{n}Setup can 't open LXGONE.VBX{n}Maybe wrong "
       "disk is in this drive.{n}{n}Do you want to retry?\npress no\nend 0\n", false},
      {"a custom control not on the disk", "FRA", [this] { Put("SETUP.LST", "[Files]\r\nFile1=LXGONE.VBX\r\n"); },
       u8"box Setup | stop | yesno | none | Fichier système source non trouvé.{n}Setup ne peut pas ouvrir LXGONE.VBX{n}"
       "La disquette n' est peut être pas la bonne.{n}{n}Voulez vous réessayer?\npress no\nend 0\n", false},
      {"a damaged custom control", "FRA",
       [this] {
         Put("SETUP.LST", "[Files]\r\nFile1=LXGONE.VBX\r\n");
         // With a packed form on the disk the source is found, so SETUP gets as far as the copy
         // and asks its other question, the one about a failed copy into the system directory.
         Put("LXGONE.VB_", ReadBytes(Fixture("TRUNC.GZ")));
       },
       u8"box Setup | stop | yesno | none | Erreur de copie de fichier sysème.{n}Setup ne peut pas copier{n} "
       "{disk}LXGONE.VB_ vers {system}LXGONE.VBX.{n}Le répertoire destination n' est peut être pas disponible.{n}{n}"
       "Voulez vous recommencer?\npress no\nend 0\n", false},
      {"a damaged staged file", "FRA",
       [this] {
         const std::string packed = DiskPiece("HELPER.DL_");
         Put("HELPER.DL_", packed.substr(0, packed.size() - 10));
       },
       u8"box Setup | stop | yesno | none | Echec du transfert de fichier système.{n}Setup ne peut pas copier{n} "
       "{disk}HELPER.DL_ vers {staging}HELPER.DLL.{n}Le répertoire destination n' est peut être pas disponible.{n}{n}"
       "Voulez vous recommencer?\npress no\nend 0\n", false},
      {"the library missing", "FRA", [this] { Remove("UNSQZ.XXX"); },
       u8"box Setup | stop | ok | none | Echec du transfert de fichier système.{n}Setup ne peut pas copier{n} "
       "{disk}UNSQZ.XXX vers {staging}UNSQZ.DLL .{n}{n}Le répertoire destination n' est peut être pas disponible.\n"
       "press ok\nend 0\n", false},
      {"MAIN that cannot start", "FRA",
       [this] {
         Remove("MAIN.EX_");
         Put("MAIN.EXE", "not a program");
       },
       u8"box Setup | stop | ok | owned | Impossible de lancer le programme d' installation.\npress ok\nend 0\n", false},
      {"a name too long", "ENU", [this] { Put("SETUP.LST", "[Files]\r\nFile1=ABCDEFGHIJKLM.EXE\r\n"); },
       u8"box Setup fatal error | stop | ok | none | Error during SETUP.LST interpretation process.{n}This file name is "
       "longer than 12 characters:{n}ABCDEFGHIJKLM.EXE\npress ok\nend 0\n", false},
      {"a name too long", "FRA", [this] { Put("SETUP.LST", "[Files]\r\nFile1=ABCDEFGHIJKLM.EXE\r\n"); },
       u8"box Setup erreur fatale | stop | ok | none | Impossible de lire le fichier SETUP.LST.{n}Ce nom de fichier "
       "dépasse 12 caractères:{n}ABCDEFGHIJKLM.EXE\npress ok\nend 0\n", false},
      {"a line too long", "ENU",
       [this] { Put("SETUP.LST", "[Files]\r\nFile1=MAIN.EXE\r\n;" + std::string(330, 'x') + "\r\n"); },
       u8"box Setup fatal error | stop | ok | none | Error during SETUP.LST interpretation process.{n}Line 3 is longer "
       "than 319 characters.\npress ok\nend 0\n", false},
      {"a line too long", "FRA",
       [this] { Put("SETUP.LST", "[Files]\r\nFile1=MAIN.EXE\r\n;" + std::string(330, 'x') + "\r\n"); },
       u8"box Setup erreur fatale | stop | ok | none | Impossible de lire le fichier SETUP.LST.{n}La ligne 3 dépasse 319 "
       "caractères.\npress ok\nend 0\n", false},
      {"more than 60 entries", "ENU", [this] { Put("SETUP.LST", SixtyOneEntries()); },
       u8"box Setup fatal error | stop | ok | none | Error during SETUP.LST interpretation process.{n}The [Files] "
       "section names more than 60 files.\npress ok\nend 0\n", false},
      {"more than 60 entries", "FRA", [this] { Put("SETUP.LST", SixtyOneEntries()); },
       u8"box Setup erreur fatale | stop | ok | none | Impossible de lire le fichier SETUP.LST.{n}La section [Files] "
       "contient plus de 60 fichiers.\npress ok\nend 0\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " (" + c.language + ")");
    // The staging directory of the row before must go, or SETUP would first ask whether to delete
    // it and the steps would not fit.
    RemoveTree(staging_);
    // The index of the row in the array gives each its own folder, Q0, Q1 and so on, so files
    // added or removed for one row cannot reach the next. This works because c is a reference into
    // cases, not a copy.
    UseDisk(std::string("Q") + std::to_string(&c - cases));
    // Read before prepare, which in some rows deletes SETUP.INF; the supply step writes these
    // bytes back.
    const std::string inf = ReadBytes(disk_ + "SETUP.INF");
    c.prepare();
    Robot robot;
    robot.OnCall("supply", [&] {
      // Puts back only what is missing, so one supply step serves the rows without a list as well
      // as those without SETUP.INF.
      if (!Exists(disk_ + "SETUP.LST")) Put("SETUP.LST", kUsableList);
      if (!Exists(disk_ + "SETUP.INF")) Put("SETUP.INF", inf);
    });
    EXPECT_TRUE(RunsSteps(c.steps, c.language, &robot));
    EXPECT_EQ(c.mainStarts, Exists(staging_ + "CMDLINE.TXT"));
    // The system directory is outside both the staging directory and the temporary folder, so
    // neither clean-up would remove a control that a row had put there.
    DeleteFileA((SystemDir() + "\\LXGONE.VBX").c_str());
  }
}

// A packed custom control (.VB_) goes into the system directory expanded.
TEST_F(SetupRun, APackedCustomControlIsExpandedIntoTheSystemDirectory) {
  const std::string installed = SystemDir() + "\\LXPACK.VBX";
  // A control left by an earlier run could be taken for an installed one that is not older, and
  // SETUP would leave it alone. It is removed again at the end because TearDown does not look in
  // the system directory.
  DeleteFileA(installed.c_str());
  Put("SETUP.LST", "[Files]\r\nFile1=MAIN.EXE\r\nFile2=LXPACK.VBX\r\n");
  Put("LXPACK.VB_", UnsqzEncode("the packed control, expanded"));
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ("the packed control, expanded", ReadBytes(installed));
  DeleteFileA(installed.c_str());
}

// A file where the staging directory goes: Yes to the question removes it, and the run
// goes on (it once came back for ever, the file being no folder to delete).
TEST_F(SetupRun, AFileInThePlaceOfTheStagingDirectoryGoesOnYes) {
  const std::string blocking = staging_.substr(0, staging_.size() - 1);
  ASSERT_TRUE(WriteBytes(blocking, "a file named as the staging directory"));
  // Makes the case harder than a plain file: DeleteFileA alone would fail, so SETUP has to clear
  // the attribute before the name is free for its directory.
  SetFileAttributesA(blocking.c_str(), FILE_ATTRIBUTE_READONLY);
  const bool ran = RunsSteps(
      "box Setup | stop | yesno | none | Error during initial directory creation:{n}{stagingpath}{n}This directory "
      "already exists.{n}{n}Do you want to delete this one?\npress yes\nend 0\n");
  SetFileAttributesA(blocking.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Deletes the file only if it is still there. After a good run the name is a directory, which
  // has the bit set. If nothing has the name, GetFileAttributesA returns 0xFFFFFFFF, where the bit
  // is set too, so nothing is deleted then either.
  if (!(GetFileAttributesA(blocking.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA(blocking.c_str());
  ASSERT_TRUE(ran);
  EXPECT_TRUE(Exists(staging_ + "CMDLINE.TXT"));
}

// Custom controls go to the system directory, and only when newer by date.
class CustomControl : public SetupRun {
 protected:
  // The base class goes first because it makes the disk that the lines below write to. Clean comes
  // last, so each case starts with no LXGRID control or backup installed.
  void SetUp() override {
    SetupRun::SetUp();
    Put("SETUP.LST", "[Files]\r\nFile1=LXGRID.VBX\r\n");
    Put("LXGRID.VB_", "");  // replaced below by each case
    Remove("LXGRID.VB_");
    Put("LXGRID.VBX", "new control");
    SetWriteTime(disk_ + "LXGRID.VBX", kSourceTime);
    Clean();
  }
  void TearDown() override {
    Clean();
    SetupRun::TearDown();
  }
  // LXGRID.000 and LXGRID.001 are the names SETUP gives its backups of a replaced control. The
  // attributes are reset first because a read-only file could not be deleted.
  void Clean() {
    for (const char* name : {"LXGRID.VBX", "LXGRID.000", "LXGRID.001"}) {
      const std::string path = installed_ + name;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }
  void Install(const char* bytes, ULONGLONG time) {
    ASSERT_TRUE(WriteBytes(installed_ + "LXGRID.VBX", bytes));
    SetWriteTime(installed_ + "LXGRID.VBX", time);
  }

  static constexpr ULONGLONG kDay = kFileTimeDay;
  // Noon leaves room on both sides: an hour earlier or later is still the same calendar day,
  // whatever the time at which the tests run.
  const ULONGLONG kSourceTime = LocalNoon();
  const std::string installed_ = SystemDir() + "\\";
};

TEST_F(CustomControl, NotInstalledIsCopiedWithoutBackup) {
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ("new control", ReadBytes(installed_ + "LXGRID.VBX"));
  EXPECT_FALSE(Exists(installed_ + "LXGRID.000"));
  // A custom control goes straight to its place in the system directory, and no copy is to be left
  // among the staged files.
  EXPECT_FALSE(Exists(staging_ + "LXGRID.VBX"));
}

TEST_F(CustomControl, NewerReplacesTheInstalledOneKeepingABackup) {
  Install("old control", kSourceTime - kDay);
  // With .000 taken, the backup of the replaced control must go to the next free number, .001, and
  // the older backup must keep its contents.
  WriteBytes(installed_ + "LXGRID.000", "an older backup");
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ("new control", ReadBytes(installed_ + "LXGRID.VBX"));
  EXPECT_EQ("an older backup", ReadBytes(installed_ + "LXGRID.000"));
  EXPECT_EQ("old control", ReadBytes(installed_ + "LXGRID.001"));
}

// A damaged newer control answered Yes, then No: the installed one is still there
// under its own name, for every other program that uses it.
TEST_F(CustomControl, ADamagedNewerOneLeavesTheInstalledOneInPlace) {
  Install("old control", kSourceTime - kDay);
  Remove("LXGRID.VBX");
  Put("LXGRID.VB_", ReadBytes(Fixture("TRUNC.GZ")));
  // The date is set on the packed file, since that is the one on the disk now. It is a day later
  // than the installed control, so SETUP does try to replace it.
  SetWriteTime(disk_ + "LXGRID.VB_", kSourceTime);
  ASSERT_TRUE(Runs("control-copy-failed"));
  EXPECT_EQ("old control", ReadBytes(installed_ + "LXGRID.VBX"));
  EXPECT_FALSE(Exists(installed_ + "LXGRID.000"));
}

TEST_F(CustomControl, TheSameDayIsLeftAlone) {
  // Eleven o'clock against noon of the same day: the control on the disk is newer by an hour, but
  // the comparison goes by date, so nothing is replaced and no backup is made.
  Install("same day control", kSourceTime - kFileTimeHour);
  ASSERT_TRUE(Runs("silent"));
  EXPECT_EQ("same day control", ReadBytes(installed_ + "LXGRID.VBX"));
  EXPECT_FALSE(Exists(installed_ + "LXGRID.000"));
}

}  // namespace
