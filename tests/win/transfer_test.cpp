// The transfer's pieces: source names, dates, backups and the UNSQZ library calls.
#include <gtest/gtest.h>

#include "setupglobals.h"
#include "testfiles.h"
#include "toolkit.h"
#include "transfer.h"

namespace {

const ULONGLONG kDay = kFileTimeDay;
const ULONGLONG kNoon = LocalNoon();

TEST(ResolveSourceName, CompressedFormFirst) {
  TempDir disk;
  CopyBounded(SourceDir, sizeof SourceDir, disk.path().c_str());
  char out[180];
  ResolveSourceName(out, "MAIN.EXE");
  EXPECT_STREQ("", out);
  WriteBytes(disk / "MAIN.EXE", "plain");
  ResolveSourceName(out, "MAIN.EXE");
  EXPECT_EQ(disk / "MAIN.EXE", out);
  WriteBytes(disk / "MAIN.EX_", "packed");
  ResolveSourceName(out, "MAIN.EXE");
  EXPECT_EQ(disk / "MAIN.EX_", out);
  WriteBytes(disk / "README._", "packed");
  ResolveSourceName(out, "README");
  EXPECT_EQ(disk / "README._", out);
  WriteBytes(disk / "A.B_", "packed");
  EXPECT_EQ(1, ResolveSourceName(out, "A.B"));
  EXPECT_EQ(disk / "A.B_", out);
}

TEST(SourceIsNewer, ALaterDayOnly) {
  TempDir dir;
  const std::string source = dir / "NEW.VBX", installed = dir / "OLD.VBX";
  WriteBytes(source, "s");
  WriteBytes(installed, "d");
  const struct {
    ULONGLONG source, installed;
    int newer;
  } cases[] = {
      {kNoon + kDay, kNoon, 1},
      {kNoon, kNoon, 0},
      {kNoon + kFileTimeHour, kNoon, 0},  // an hour later, the same day
      {kNoon, kNoon + kDay, 0},
  };
  for (const auto& c : cases) {
    SetWriteTime(source, c.source);
    SetWriteTime(installed, c.installed);
    EXPECT_EQ(c.newer, SourceIsNewer(source.c_str(), installed.c_str()));
  }
  EXPECT_EQ(1, SourceIsNewer(source.c_str(), (dir / "NONE.VBX").c_str()));
  EXPECT_EQ(0, SourceIsNewer((dir / "NONE.VBX").c_str(), installed.c_str()));
}

TEST(Backups, NumberedNamesAndTheCopyKept) {
  TempDir dir;
  const std::string grid = dir / "GRID.VBX";
  char name[180];
  MakeBackupName(grid.c_str(), name);
  EXPECT_EQ(dir / "GRID.000", name);
  WriteBytes(dir / "GRID.000", "x");
  CreateDirectoryA((dir / "GRID.001").c_str(), nullptr);  // a directory takes a number too
  MakeBackupName(grid.c_str(), name);
  EXPECT_EQ(dir / "GRID.002", name);

  TempDir staging;  // where the backup is made whole before it gets its name
  CopyBounded(StagingDir, sizeof StagingDir, staging.path().c_str());
  WriteBytes(grid, "installed");
  SetFileAttributesA(grid.c_str(), FILE_ATTRIBUTE_READONLY);
  char backup[180];
  EXPECT_EQ(1, BackupExisting(grid.c_str(), backup));
  EXPECT_EQ(dir / "GRID.002", backup);
  EXPECT_EQ("installed", ReadBytes(dir / "GRID.002"));
  EXPECT_EQ("installed", ReadBytes(grid));  // the new copy replaces it
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesA(grid.c_str()));
  EXPECT_FALSE(Exists(staging / "~BACKUP.TMP"));
  // Run again before the new copy took its place: the backup it made is the backup.
  EXPECT_EQ(1, BackupExisting(grid.c_str(), backup));
  EXPECT_EQ(dir / "GRID.002", backup);
  EXPECT_FALSE(Exists(dir / "GRID.003"));
  // Another file under the name since: kept in turn.
  WriteBytes(grid, "installed later");
  EXPECT_EQ(1, BackupExisting(grid.c_str(), backup));
  EXPECT_EQ("installed later", ReadBytes(dir / "GRID.003"));
  DeleteFileA(grid.c_str());
  EXPECT_EQ(1, BackupExisting(grid.c_str(), backup));  // nothing there: nothing done
  EXPECT_STREQ("", backup);
  EXPECT_FALSE(Exists(dir / "GRID.004"));

  // A backup name that does not fit (no extension, so ".000" is added to the whole
  // 177 characters): no backup, and the installed file stays where it is.
  const std::string longName = dir.path() + std::string(177 - dir.path().size(), 'G');
  ASSERT_TRUE(WriteBytes(longName, "installed"));
  EXPECT_EQ(0, BackupExisting(longName.c_str(), backup));
  EXPECT_EQ("installed", ReadBytes(longName));
}

TEST(Backups, WithAllNumbersTakenTheLastIsUsed) {
  TempDir dir;
  for (int i = 0; i <= 998; ++i) {
    char suffix[8];
    wsprintfA(suffix, ".%03d", i);
    WriteBytes(dir / (std::string("GRID") + suffix), "");
  }
  char name[180];
  MakeBackupName((dir / "GRID.VBX").c_str(), name);
  EXPECT_EQ(dir / "GRID.998", name);
  // More than one dot in the path: the whole path is the base.
  MakeBackupName((dir / "A.B.C").c_str(), name);
  EXPECT_EQ(dir / "A.B.C.000", name);
}

TEST(UnsqzLibrary, QueryAndExpandThroughTheRealLibrary) {
  TempDir staging, out;
  ASSERT_TRUE(CopyFileA((ProgramDir() + "UNSQZ.DLL").c_str(), (staging / "UNSQZ.DLL").c_str(), FALSE));
  const std::string packed = Fixture("TEXT.GZ"), damaged = Fixture("TRUNC.GZ");
  EXPECT_NE(0, UnsqzQuery(packed.c_str(), staging.path().c_str()));
  EXPECT_EQ(0, UnsqzQuery(Fixture("TEXT.TXT").c_str(), staging.path().c_str()));
  EXPECT_EQ(0, UnsqzQuery(Fixture("TEXT.TX_").c_str(), staging.path().c_str()));  // SZDD is not ours

  EXPECT_EQ(1, UnsqzExpand(packed.c_str(), (out / "TEXT.TXT").c_str(), staging.path().c_str()));
  EXPECT_EQ(ReadBytes(Fixture("TEXT.TXT")), ReadBytes(out / "TEXT.TXT"));
  EXPECT_EQ(WriteTime(packed), WriteTime(out / "TEXT.TXT"));
  EXPECT_EQ(0, UnsqzExpand(damaged.c_str(), (out / "CUT.TXT").c_str(), staging.path().c_str()));
  EXPECT_FALSE(Exists(out / "CUT.TXT"));

  TempDir none;  // no library: every file is to be copied as it is, nothing expands
  EXPECT_EQ(0, UnsqzQuery(packed.c_str(), none.path().c_str()));
  EXPECT_EQ(0, UnsqzExpand(packed.c_str(), (out / "X.TXT").c_str(), none.path().c_str()));
}

TEST(UnsqzLibrary, ExpandChecksItsCodeAndWritesOnlyTheNamedFile) {
  using Expand = int16_t(WINAPI*)(int16_t, const char*, const char*, const char*, int16_t, int16_t);
  HMODULE library = LoadLibraryA((ProgramDir() + "UNSQZ.DLL").c_str());
  ASSERT_TRUE(library);
  auto expand = reinterpret_cast<Expand>(GetProcAddress(library, "XXX5"));
  ASSERT_TRUE(expand);
  TempDir out;
  const std::string dir = out.path().substr(0, out.path().size() - 1);
  const std::string packed = Fixture("TEXT.GZ");
  const struct {
    int16_t code;
    const char* name;
    int16_t result;
  } cases[] = {{0x5351, "TEXT.TXT", 0}, {0x1234, "TEXT.TXT", 1}, {0x5351, "..\\TEXT.TXT", 2},
               {0x5351, "SUB\\TEXT.TXT", 2}, {0x5351, "C:TEXT.TXT", 2}, {0x5351, "NUL", 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, expand(c.code, packed.c_str(), c.name, dir.c_str(), 1, 0)) << c.name;
  }
  EXPECT_EQ(3, expand(0x5351, (out / "NONE.GZ").c_str(), "X.TXT", dir.c_str(), 1, 0));
  EXPECT_EQ(4, expand(0x5351, Fixture("TEXT.TXT").c_str(), "X.TXT", dir.c_str(), 1, 0));
  EXPECT_FALSE(Exists(out / "X.TXT"));
  EXPECT_EQ(ReadBytes(Fixture("TEXT.TXT")), ReadBytes(out / "TEXT.TXT"));
  FreeLibrary(library);
}

TEST(UnsqzLibrary, AnswerTenCountsAsSuccess) {
  TempDir out;
  const std::string stub = ProgramDir() + "stub10\\";
  EXPECT_EQ(1, UnsqzQuery(Fixture("TEXT.TXT").c_str(), stub.c_str()));
  EXPECT_EQ(1, UnsqzExpand(Fixture("TEXT.TXT").c_str(), (out / "T.TXT").c_str(), stub.c_str()));
  EXPECT_EQ(ReadBytes(Fixture("TEXT.TXT")), ReadBytes(out / "T.TXT"));
}

}  // namespace
