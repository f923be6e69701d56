// The copy routines of SETUP against real files under Wine; SZDD inputs come from
// Debian's mscompress.
#include <gtest/gtest.h>

#include <random>

#include "copyfile.h"
#include "setupglobals.h"
#include "szdd.h"
#include "testfiles.h"

namespace {

// Counted in FILETIME units of 100 ns since 1601: 145731 days times 864000000000.
const ULONGLONG kOldTime = 125911584000000000ULL;  // 1 January 2000, a stamp no copy makes

// Puts a fixture into the test's own folder under the same name and stamps it with kOldTime, so a
// copy that carries the date over can be told from one stamped now. EXPECT is used because gtest's
// ASSERT macros can't return from a function that gives back a value.
std::string Staged(const std::string& name, const TempDir& dir) {
  const std::string copy = dir / name;
  EXPECT_TRUE(WriteBytes(copy, ReadBytes(Fixture(name))));
  EXPECT_TRUE(SetWriteTime(copy, kOldTime));
  return copy;
}

TEST(CopyPlain, CopiesEveryBlockAndTheDate) {
  TempDir dir;
  // BIG.BI_ is compressed, yet CopyPlain must hand over its raw bytes without expanding them;
  // EMPTY.TXT is the copy with no data at all.
  for (const char* name : {"MIXED.BIN", "TEXT.TXT", "EMPTY.TXT", "BIG.BI_"}) {
    const std::string source = Staged(name, dir);
    const std::string destination = dir / (std::string("copy-") + name);
    EXPECT_EQ(1, CopyPlain(source.c_str(), destination.c_str())) << name;
    EXPECT_EQ(ReadBytes(source), ReadBytes(destination)) << name;
    EXPECT_EQ(kOldTime, WriteTime(destination)) << name;
  }
}

TEST(CopyPlain, ReplacesReadOnlyHiddenAndSystemDestinations) {
  TempDir dir;
  const std::string source = Staged("TEXT.TXT", dir);
  for (DWORD attributes : {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                           FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN}) {
    const std::string destination = dir / "OLD.TXT";
    // Old content of 100000 bytes would show as trailing 'o' characters if a shorter source were
    // written over it without truncating.
    ASSERT_TRUE(WriteBytes(destination, std::string(100000, 'o')));
    SetFileAttributesA(destination.c_str(), attributes);
    EXPECT_EQ(1, CopyPlain(source.c_str(), destination.c_str())) << attributes;
    EXPECT_EQ(ReadBytes(source), ReadBytes(destination)) << attributes;
    // The next round writes OLD.TXT again, so the attributes have to be gone by then.
    SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(CopyPlain, FailsWithoutSourceOrDestinationFolder) {
  TempDir dir;
  const std::string source = Staged("TEXT.TXT", dir);
  // The source has to be found before a destination is left behind: a failed copy may not leave an
  // empty OUT.TXT.
  EXPECT_EQ(0, CopyPlain((dir / "NONE.TXT").c_str(), (dir / "OUT.TXT").c_str()));
  EXPECT_FALSE(Exists(dir / "OUT.TXT"));
  EXPECT_EQ(0, CopyPlain(source.c_str(), (dir / "NOFOLDER\\OUT.TXT").c_str()));
}

// Counts WM_USER + 1 through the int pointer kept in the window's user data. That pointer is null
// until the test sets it, so this message must not arrive earlier; the creation messages don't
// touch it.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER + 1) ++*reinterpret_cast<int*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST(CopyPlain, LetsWaitingMessagesRunDuringTheCopy) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "CopyPumpTest";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("CopyPumpTest", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
  ASSERT_TRUE(window);
  int delivered = 0;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&delivered));
  // Posting only queues the message. It reaches CountingProc when this thread next dispatches
  // messages, which the test itself doesn't do before it checks the count.
  PostMessageA(window, WM_USER + 1, 0, 0);

  TempDir dir;
  const std::string source = Staged("MIXED.BIN", dir);
  EXPECT_EQ(1, CopyPlain(source.c_str(), (dir / "OUT.BIN").c_str()));
  EXPECT_EQ(1, delivered);  // nobody but the copy pumped messages
  DestroyWindow(window);
}

TEST(CopyExpand, ExpandsSzddAndCopiesPlainFilesUnchanged) {
  TempDir dir;
  // The compressed inputs are compared with their expanded fixture, while the last two rows name
  // the same file twice: input that isn't SZDD has to come out byte for byte.
  const struct {
    const char* source;
    const char* expanded;
  } cases[] = {{"TEXT.TX_", "TEXT.TXT"},   {"MIXED.BI_", "MIXED.BIN"},
               {"EMPTY.TX_", "EMPTY.TXT"}, {"BIG.BI_", "BIG.BIN"},
               {"TEXT.TXT", "TEXT.TXT"},   {"EMPTY.TXT", "EMPTY.TXT"}};
  for (const auto& c : cases) {
    const std::string source = Staged(c.source, dir);
    // The prefix keeps the output apart from the staged source in the same folder, as in TEXT.TXT
    // and out-TEXT.TXT.
    const std::string destination = dir / (std::string("out-") + c.source);
    EXPECT_EQ(1, CopyExpand(source.c_str(), destination.c_str())) << c.source;
    EXPECT_EQ(ReadBytes(Fixture(c.expanded)), ReadBytes(destination)) << c.source;
    EXPECT_EQ(kOldTime, WriteTime(destination)) << c.source;
  }
}

TEST(CopyExpand, Lz32ExpandsWhatOurEncoderWrites) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(5);
  std::string noise(50000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "LxString::Append(" + std::to_string(i % 13) + ");\r\n";
  // The inputs span the encoder's extremes: nothing, one byte, runs longer than SZDD's 4096-byte
  // window, noise with few repeats to refer back to, and text whose lines recur every 13.
  const std::string inputs[] = {"", "x", std::string(5000, ' '), std::string(20000, 'a'), noise,
                                text, ReadBytes(Fixture("MIXED.BIN"))};
  TempDir dir;
  for (const std::string& input : inputs) {
    // Both file names are reused for each input, so a shorter result, such as the text after 50000
    // bytes of noise, also has to replace the longer one before it.
    ASSERT_TRUE(WriteBytes(dir / "OURS.BI_", SzddEncode(input)));
    EXPECT_EQ(1, CopyExpand((dir / "OURS.BI_").c_str(), (dir / "OUT.BIN").c_str())) << input.size();
    EXPECT_EQ(input, ReadBytes(dir / "OUT.BIN")) << input.size();
  }
}

TEST(CopyExpand, ReplacesAnExistingDestinationInsteadOfAppending) {
  TempDir dir;
  const std::string source = Staged("TEXT.TX_", dir);
  const std::string destination = dir / "SETUP.LST";
  // If the copy appended, this line would stay in front of the expanded text and the comparison
  // would fail.
  ASSERT_TRUE(WriteBytes(destination, "left over from an earlier run\r\n"));
  EXPECT_EQ(1, CopyExpand(source.c_str(), destination.c_str()));
  EXPECT_EQ(ReadBytes(Fixture("TEXT.TXT")), ReadBytes(destination));
}

TEST(CopyExpand, RefusesDamagedSzddAndLeavesNothing) {
  TempDir dir;
  for (const char* name : {"TRUNC.TX_", "LYING.TX_"}) {
    const std::string source = Staged(name, dir);
    // Both damaged inputs aim at the same name, so the first refusal must leave the folder clear
    // for the second check.
    const std::string destination = dir / "OUT.TXT";
    EXPECT_EQ(0, CopyExpand(source.c_str(), destination.c_str())) << name;
    EXPECT_FALSE(Exists(destination)) << name;
  }
}

TEST(CopyExpand, FailsWithoutSourceOrDestinationFolder) {
  TempDir dir;
  const std::string source = Staged("TEXT.TX_", dir);
  EXPECT_EQ(0, CopyExpand((dir / "NONE.TX_").c_str(), (dir / "OUT.TXT").c_str()));
  EXPECT_FALSE(Exists(dir / "OUT.TXT"));
  EXPECT_EQ(0, CopyExpand(source.c_str(), (dir / "NOFOLDER\\OUT.TXT").c_str()));
}

TEST(CopyFileTime, SetsTheTimeEvenOnAReadOnlyFileAndFailsForMissingFiles) {
  TempDir dir;
  const std::string source = Staged("TEXT.TXT", dir);
  const std::string destination = dir / "RO.TXT";
  ASSERT_TRUE(WriteBytes(destination, "x"));
  // Windows refuses to open a read-only file for GENERIC_WRITE, so the time has to be set without
  // asking for that access.
  SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(1, CopyFileTime(source.c_str(), destination.c_str()));
  EXPECT_EQ(kOldTime, WriteTime(destination));
  // A missing file on either side gives 0, first as the source of the time and then as its target.
  EXPECT_EQ(0, CopyFileTime((dir / "NONE").c_str(), destination.c_str()));
  EXPECT_EQ(0, CopyFileTime(source.c_str(), (dir / "NONE").c_str()));
}

}  // namespace
