// The compressed name form and the bare-file-name rule.
#include <gtest/gtest.h>

#include "filenames.h"

namespace {

// Holds CompressedName and IsBareFileName against tables of names. CompressedName writes into the
// caller's buffer, returns 1 or 0, and leaves an empty string when the result does not fit.
// IsBareFileName takes only a name that stays in its folder and is no DOS device.
TEST(CompressedName, TheThreeRules) {
  const struct {
    const char* name;
    const char* compressed;
  } cases[] = {{"MAIN.EXE", "MAIN.EX_"}, {"README", "README._"}, {"A.B", "A.B_"},
               {"UNSQZ.DLL", "UNSQZ.DL_"}, {"A.BCDE", "A.BCDE_"}, {"X.ABC.D", "X.ABC._"},
               {"X.AB.CDE", "X.AB.CDE_"},  // the extension is the field after the first dot
               {".PROFILE", ".PROFILE._"},  // one leading dot is no delimiter
               {"README.", "README.._"}};  // a trailing dot opens no field
  for (const auto& c : cases) {
    char out[16];
    EXPECT_EQ(1, CompressedName(c.name, out, sizeof out)) << c.name;
    EXPECT_STREQ(c.compressed, out) << c.name;
  }
  // "MAIN.EX_" is 8 characters and fits 9 bytes with its null; "READMEX._" is 9 and does not.
  char small[9];
  EXPECT_EQ(1, CompressedName("MAIN.EXE", small, sizeof small));
  EXPECT_EQ(0, CompressedName("READMEX", small, sizeof small));
  EXPECT_STREQ("", small);
}

TEST(IsBareFileName, RefusesEverythingThatIsNotAPlainName) {
  // A device name counts only as the whole part before the dot, so COM10 and CONSOLE pass. \xB4 is
  // an accent, while \xB9, \xB2 and \xB3 below are superscript digits, which Windows takes as port
  // numbers.
  for (const char* good : {"MAIN.EXE", "main.exe", "GRID.VBX", "README", "A.B", "CONFIG.SYS",
                           "CONSOLE.DLL", "COM10.TXT", "LPT", "COM\xB4", "\xE9t\xE9.TXT"}) {
    EXPECT_TRUE(IsBareFileName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "..\\X.DLL", "A\\B.DLL", "A/B.DLL", "C:X.DLL",
                          "C:\\X.DLL", "\\X.DLL", "X*.DLL", "X?.DLL", "X<.DLL", "X|.DLL",
                          "X\".DLL", "X\x01.DLL", "X.DLL.", "X.DLL ", "CON", "con", "NUL.TXT",
                          "Aux.Dll", "PRN", "COM1", "com9.sys", "LPT3.X", "CONIN$", "CLOCK$",
                          "NUL .TXT", "COM0", "LPT0.TXT", "COM\xB9", "com\xB2.txt", "LPT\xB3"}) {
    EXPECT_FALSE(IsBareFileName(bad)) << bad;
  }
  EXPECT_FALSE(IsBareFileName(nullptr));
}

}  // namespace
