// ShowLogoSet against the recording engine: which engine calls each kind of set makes.
// This program lives beside the recording INSTENG.DLL (bin/recorder).
#include <gtest/gtest.h>

#include <string>

#include "products.h"
#include "testfiles.h"

namespace {

TEST(ShowLogoSet, EmptyTextsDecideTheCalls) {
  // The first four values must come back in SETTEXTLOGO and the last four in SETTEXTDETAIL, each
  // in this order after the text and font.
  const LogoStyle style = {54, 0x00C0C0C0, 1, 1, 26, 0x00808000, 1, 0};
  const struct {
    LogoSet set;
    std::string trace;
  } cases[] = {
      {{"Logo", "Arial", "Detail", "Times New Roman"},
       "SETTEXTLOGO(\"Logo\", \"Arial\", 54, 0x00C0C0C0, 1, 1)\r\n"
       "SETTEXTDETAIL(\"Detail\", \"Times New Roman\", 26, 0x00808000, 1, 0)\r\nSETLOGOTYPE(1)\r\n"},
      {{"Logo", "Arial", "", "Arial"}, "SETTEXTLOGO(\"Logo\", \"Arial\", 54, 0x00C0C0C0, 1, 1)\r\nSETLOGOTYPE(1)\r\n"},
      {{"", "Arial", "Detail", "Arial"}, ""},  // an empty logo suppresses the detail too
      {{"", "Arial", "", "Arial"}, ""},
  };
  // The engine's calls are read back from this file beside the program.
  const std::string trace = ProgramDir() + "TRACE.TXT";
  for (const auto& c : cases) {
    // Removed before each set so that the file holds the calls of that set alone. If it is still
    // missing afterwards, no call was made, which the comparison takes as an empty trace.
    DeleteFileA(trace.c_str());
    ShowLogoSet(c.set, style);
    EXPECT_EQ(c.trace, Exists(trace) ? ReadBytes(trace) : "") << c.set.LogoText << '/' << c.set.DetailText;
  }
  DeleteFileA(trace.c_str());
}

TEST(ProductTables, TheSetsAsTheProductShowsThem) {
  EXPECT_EQ(30u, std::string(InitLogoSet.DetailText).size());
  EXPECT_EQ('!', InitLogoSet.DetailText[29]);
  const std::string features = CopyLogoSet.DetailText;
  // Starts at 1 because the last line has no newline after it: six newlines make seven lines.
  int lines = 1;
  for (char c : features) lines += c == '\n';
  EXPECT_EQ(7, lines);
  EXPECT_EQ(0u, features.find("[] "));
  // The last match must start exactly its own length before the end, so nothing may follow that
  // line.
  EXPECT_EQ(features.size() - std::string("[] And lots more...").size(), features.rfind("[] And lots more..."));
  EXPECT_EQ(0, ComponentTable[0].Flags);
  EXPECT_STREQ("MAIN", ComponentTable[0].Section);
  EXPECT_STREQ("DOS", ComponentTable[1].Section);
  EXPECT_STREQ("Lexiloom 2.0\xA9", DestinationTitle);  // code page 1252
}

}  // namespace
