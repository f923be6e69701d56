// The destination's rules and a copy on a system of another ANSI code page: Wine started
// with the locale of code page 932 (Japanese, double-byte: the second byte of a
// character may be that of "\" or "|") or 1251 (Cyrillic), which ctest gives each run
// of this program (LX_CODEPAGE says which). Every character typed stays as typed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "copyfixture.h"
#include "logrecords.h"

namespace {

struct Names {
  std::string folder;    // a folder name in the code page's bytes
  std::wstring unicode;  // the same name as the file system keeps it
};

// In code page 932 the second byte of "ソ" is that of "\", of "ポ" that of "|"; in code
// page 1251 every byte is one character.
Names FolderName() {
  if (GetACP() == 932) return {"\x83\x5C\x83\x74\x83\x67", L"\u30BD\u30D5\u30C8"};  // ソフト
  return {"\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB", L"\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u044B"};
}

class CodePage : public Copy {
 protected:
  void SetUp() override {
    const char* wanted = std::getenv("LX_CODEPAGE");
    ASSERT_TRUE(wanted) << "run by ctest, which sets the locale";
    ASSERT_EQ(static_cast<UINT>(std::atoi(wanted)), GetACP()) << "the locale was not given to Wine";
    Copy::SetUp();
  }
};

TEST_F(CodePage, TheDestinationsRulesKeepEveryCharacter) {
  const std::string t = place_.path();
  struct Case {
    std::string typed;
    int accepted;
    std::string formatted;
  };
  std::vector<Case> cases = {
      {t + FolderName().folder + "\\", 1, t + FolderName().folder + "\\"},
      {t + FolderName().folder, 0, t + FolderName().folder + "\\"},
      {t + FolderName().folder + "\\SUB\\", 0, t + FolderName().folder + "\\SUB\\"},  // its folder is missing
      {t + "A|B*\\", 0, t + "AB\\"},                                                  // what goes still goes
  };
  if (GetACP() == 932) {
    cases.push_back({t + "\x83\x7C\x81\x5B\x83\x67\\", 1, t + "\x83\x7C\x81\x5B\x83\x67\\"});  // ポート
    cases.push_back({t + "\x83\x7C\\", 1, t + "\x83\x7C\\"});                                  // ポ alone
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(c.accepted, ISFILENAME(c.typed.c_str(), 1, 2));
    EXPECT_EQ(c.formatted, std::string(FORMATFILENAMEVALID(c.typed.c_str(), 1)));
  }
}

// The copy makes the folder of the name typed, and puts the files in it.
TEST_F(CodePage, AFolderOfTheCodePagesCharactersIsInstalledIntoAsTyped) {
  target_ = place_ / FolderName().folder + "\\";
  SETLOGFILE((target_ + "SETUP.LOG").c_str());
  ASSERT_EQ(1, Go({"PLAIN"}));
  std::wstring place(place_.path().begin(), place_.path().end());
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((place + L"*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  std::vector<std::wstring> names;
  do {
    if (found.cFileName[0] != L'.') names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(std::vector<std::wstring>{FolderName().unicode}, names);
  EXPECT_EQ(ProductFiles().at("PLAIN.DAT"), Installed("PLAIN.DAT"));
  EXPECT_NE(std::string::npos, Log().find("RESULT\tCOMPLETE"));
}

// The uninstaller reads the log of such an installation whole: a line in its folder is
// inside it, whatever the second bytes of its characters; two characters that differ
// only in a second byte that is a letter's are two folders, not one in two cases.
TEST_F(CodePage, TheUninstallerKeepsEveryLineOfTheFolderTyped) {
  struct Case {
    std::string root, path;
    bool kept;
  };
  std::vector<Case> cases = {
      {"C:\\" + FolderName().folder + "\\", "C:\\" + FolderName().folder + "\\READ.ME", true},
      {"C:\\" + FolderName().folder + "\\", "C:\\" + FolderName().folder + "\\SUB\\READ.ME", true},
      {"C:\\" + FolderName().folder + "\\", "C:\\OTHER\\READ.ME", false},
  };
  if (GetACP() == 932) {
    cases.push_back({"C:\\\x83\x7C\\", "C:\\\x83\x7C\\READ.ME", true});  // the second byte of "|"
    cases.push_back({"C:\\\x83\x41\\", "C:\\\x83\x61\\READ.ME", false});  // two katakana, not "A" and "a"
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string text = "LOG\t1\r\nCOPIED\t1\t00000000\t" + c.path + "\r\nRESULT\tCOMPLETE\r\n";
    LogRecords records;
    ASSERT_TRUE(ReadLogRecords(text.data(), static_cast<DWORD>(text.size()), c.root.c_str(), "", &records));
    EXPECT_EQ(c.kept ? 1 : 0, records.count);
    FreeLogRecords(&records);
  }
}

}  // namespace
