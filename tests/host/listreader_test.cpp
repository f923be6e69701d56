// The SETUP.LST reader on real files: DOS text, pieces, the [Files] header, entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "listreader.h"

namespace {

// Writes each test text to a temporary file and runs the SETUP.LST reader on it by path. ListFile
// owns that file and removes it when it goes, so it must outlive the calls that use its path.
// CountLines, FindSection and ReadLine answer from the file alone, while ScanSystemFileList fills
// the global SystemFileList and SystemFileCount, which Entries copies. The scan starts at the
// header's line, so FindSection comes before it, or the line is given as 1 where the header is
// known to be first.
class ListFile {
 public:
  explicit ListFile(const std::string& text) {
    // An array and not a pointer to a literal: mkstemp writes the unique letters over the XXXXXX,
    // so `path_` is taken after the call.
    char name[] = "/tmp/setuplstXXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    FILE* file = fdopen(fd, "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    // The close writes out the buffered text, which the reader needs when it opens the file by its
    // path.
    std::fclose(file);
  }
  ~ListFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// A copy of what the last ScanSystemFileList left, so it is called after the scan and before the
// next one.
std::vector<std::string> Entries() {
  return std::vector<std::string>(SystemFileList, SystemFileList + SystemFileCount);
}

// Each line counts as its length div 47 + 1, and what follows the last LF counts as a line even
// when empty. So 94 characters without an LF give 94 / 47 + 1 = 3, and an empty file gives 1.
TEST(CountLines, FortySevenCharacterPieces) {
  const struct {
    std::string text;
    int32_t count;
  } cases[] = {
      {"", 1},
      {"abc", 1},
      {"[Files]\n", 2},
      {"[Files]", 1},
      {"a\nb\n", 3},
      {"a\r\nb", 2},
      {std::string(46, 'x') + "\n", 2},
      {std::string(47, 'x') + "\n", 3},  // 47 div 47 + 1, and the empty rest
      {std::string(94, 'x'), 3},
      {"a\nb\x1A" "c\nd\ne\n", 2},            // Ctrl-Z ends the text
      {"\x1A\n\n\n", 1},
  };
  for (const auto& c : cases) {
    ListFile file(c.text);
    EXPECT_EQ(c.count, CountLines(file.path())) << '"' << c.text << '"';
  }
  // 0 stands for a file that cannot be opened; an empty one gives 1.
  EXPECT_EQ(0, CountLines("/nonexistent/SETUP.LST"));
}

// After the closing bracket only a blank, a tab or the end of the line will do, so "[Files];x" is
// no header. The result counts from 1, and 0 means not found.
TEST(FindSection, WhatCountsAsTheHeader) {
  const struct {
    std::string text;
    int32_t line;
  } cases[] = {
      {"[Files]\n", 1},
      {"  [files]\n", 1},
      {"\t[FILES]\tcomment\n", 1},
      {"[Files] ; list\n", 1},
      {"[Files]x\n[Files];x\nx[Files]\n", 0},
      {"File1=A.DLL\n\n[Other]\n[Files]\r\nx\n", 4},
      {"[Files]", 1},
      {"[Fil\x1A" "es]\n", 0},
      {std::string(347, 'x') + "[Files]\n", 2},  // the 348th character starts a new piece
      {"", 0},
  };
  for (const auto& c : cases) {
    ListFile file(c.text);
    EXPECT_EQ(c.line, FindSection(file.path(), "[Files]")) << '"' << c.text << '"';
  }
}

TEST(ReadLine, PiecesAndLinesPastTheEnd) {
  // The 350 'y's are split at 347 characters, so they take the numbers 3 and 4 and "last" becomes
  // 5. FindSection numbers its pieces the same way.
  ListFile file("one\r\ntwo\rtwo\n" + std::string(350, 'y') + "\nlast");
  EXPECT_STREQ("one", ReadLine(file.path(), 1));
  EXPECT_STREQ("two\rtwo", ReadLine(file.path(), 2));  // a CR not before LF stays
  EXPECT_EQ(std::string(347, 'y'), ReadLine(file.path(), 3));
  EXPECT_STREQ("yyy", ReadLine(file.path(), 4));
  EXPECT_STREQ("last", ReadLine(file.path(), 5));
  EXPECT_STREQ("", ReadLine(file.path(), 6));
  EXPECT_STREQ("", ReadLine(file.path(), 0));
}

// The entry is what stands after the first '=' and before a second one, with its blanks removed,
// also those inside. Lines with nothing before the '=' and values of one character are passed
// over. A later section header does not end the list: [More] still adds TWO.DLL.
TEST(ScanSystemFileList, EntriesAsTheListGivesThem) {
  const struct {
    std::string text;
    std::vector<std::string> entries;
  } cases[] = {
      {"[Files]\nFile1=MAIN.EXE\nFile2 = GRID.VBX\n", {"MAIN.EXE", "GRID.VBX"}},
      {"[Files]\nFile1=A=B\n=MAIN.EXE\nFile1=X\nkey=\n", {}},  // "A" and "X": one character
      {"[Files]\nFile1=main.exe\n\nno equals sign\n;comment\nFile2=B.DLL\n", {"main.exe", "B.DLL"}},
      {"x=BEFORE.DLL\n[Files]\na=ONE.DLL\n[More]\nb=TWO.DLL\n", {"ONE.DLL", "TWO.DLL"}},
      {"[Files]\n", {}},
      {"[Files]\r\nF1 = M AIN . EXE \r\n", {"MAIN.EXE"}},
      {"[Files]\nF=" + std::string(319 - 4, ' ') + "AB\n", {"AB"}},  // 319 characters fit
  };
  for (const auto& c : cases) {
    ListFile file(c.text);
    const ListScan scan = ScanSystemFileList(file.path(), FindSection(file.path(), "[Files]"));
    EXPECT_EQ(ListProblem::Ok, scan.problem) << c.text;
    EXPECT_EQ(c.entries, Entries()) << c.text;
  }
}

TEST(ScanSystemFileList, RefusesWhatSetupMustNotWrite) {
  std::string sixty = "[Files]\n", sixtyOne;
  for (int i = 0; i < 60; ++i) sixty += "F=FILE" + std::to_string(i) + ".DLL\n";
  sixtyOne = sixty + "F=ONEMORE.DLL\n";
  const struct {
    std::string text;
    ListProblem problem;
    int32_t line;
    const char* entry;
  } cases[] = {
      {"[Files]\nF=..\\WIN.INI\n", ListProblem::NotAFileName, 2, "..\\WIN.INI"},
      {"[Files]\nF=C:\\AUTOEXEC.BAT\n", ListProblem::NotAFileName, 2, "C:\\AUTOEXEC.BAT"},
      {"[Files]\nF=SUB/X.DLL\n", ListProblem::NotAFileName, 2, "SUB/X.DLL"},
      {"[Files]\nF=OK.DLL\nF=..\n", ListProblem::NotAFileName, 3, ".."},
      {"[Files]\nF=CON\n", ListProblem::NotAFileName, 2, "CON"},
      {"[Files]\nF=nul.dll\n", ListProblem::NotAFileName, 2, "nul.dll"},
      {"[Files]\nF=ABCDEFGHI.DLL\n", ListProblem::NameTooLong, 2, "ABCDEFGHI.DLL"},
      {"[Files]\nF=" + std::string(320 - 4, ' ') + "AB\n", ListProblem::LineTooLong, 2, ""},
      {"[Files]\n" + std::string(400, 'x') + "\n", ListProblem::LineTooLong, 2, ""},
      {sixtyOne, ListProblem::TooManyFiles, 62, "ONEMORE.DLL"},
  };
  for (const auto& c : cases) {
    ListFile file(c.text);
    const ListScan scan = ScanSystemFileList(file.path(), 1);
    EXPECT_EQ(c.problem, scan.problem) << c.text.substr(0, 40);
    EXPECT_EQ(c.line, scan.line) << c.text.substr(0, 40);
    // For a line that is too long there is no entry to show, and `entry` is "". That line is "F=",
    // 316 blanks and "AB", 320 characters, one more than fits.
    EXPECT_STREQ(c.entry, scan.entry) << c.text.substr(0, 40);
    EXPECT_EQ(0, SystemFileCount);  // nothing is kept from a refused list
  }
  ListFile full(sixty);
  EXPECT_EQ(ListProblem::Ok, ScanSystemFileList(full.path(), 1).problem);
  EXPECT_EQ(60, SystemFileCount);
  EXPECT_STREQ("FILE59.DLL", SystemFileList[59]);
}

}  // namespace
