// What the uninstaller takes from a SETUP.LOG: only lines inside the installation's
// folder and its own Start-menu group, whatever the log says.
#include <gtest/gtest.h>

#include <string>

#include "logrecords.h"

namespace {

const char kRoot[] = "C:\\LXLM20\\";
const char kGroup[] = "C:\\MENU\\PROGRAMS\\Lexiloom 2.0\\";
const LogKind kNothing = static_cast<LogKind>(-1);  // a line not kept

// The records of a log made of `lines` (each ending in CR LF).
LogRecords Read(const std::string& lines, bool* ok = nullptr) {
  const std::string text = "; Lexiloom 2.0 setup log\r\nLOG\t1\r\n" + lines + "RESULT\tCOMPLETE\r\n";
  LogRecords records;
  const bool read = ReadLogRecords(text.data(), static_cast<DWORD>(text.size()), kRoot, kGroup, &records);
  if (ok) *ok = read;
  return records;
}

TEST(LogRecords, OnlyLinesInsideTheInstallationOrItsGroupAreKept) {
  const struct {
    std::string line;
    bool kept;
  } cases[] = {
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20\\READ.ME", true},
      {"COPIED\t12\t0000ABCD\tc:\\lxlm20\\INCLUDE\\LXLM.H", true},
      {"KEPTNEWER\t12\t0000ABCD\tC:\\LXLM20\\READ.ME", true},
      {"COPIED\t12\t0000ABCD\tC:\\OTHER\\VICTIM.TXT", false},
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20\\..\\OTHER\\VICTIM.TXT", false},
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20\\.\\READ.ME", false},
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20\\READ.ME.", false},
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20\\READ.ME:STREAM", false},
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20\\NUL", false},  // device names: the engine refuses them too
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20\\CON", false},
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20\\SUB\\COM1.TXT", false},
      {"COPIED\t12\t0000ABCD\t\\\\SERVER\\SHARE\\LXLM20\\READ.ME", false},
      {"COPIED\t12\t0000ABCD\t\\\\?\\C:\\LXLM20\\READ.ME", false},
      {"COPIED\t12\t0000ABCD\tC:\\LXLM20", false},        // the folder itself is no file
      {"COPIED\t12\t0000ABCD\tC:\\LXLM200\\READ.ME", false},  // a sibling with a longer name
      {"COPIED\t12\t0000abcd\tC:\\LXLM20\\READ.ME", false},   // not the engine's CRC form
      {"COPIED\t99999999999\t0000ABCD\tC:\\LXLM20\\READ.ME", false},
      {"COPIED\t12\tC:\\LXLM20\\READ.ME", false},
      {"FOLDER\tC:\\LXLM20", true},
      {"FOLDER\tC:\\LXLM20\\DOS", true},
      {"FOLDER\tC:\\", false},
      {"FOLDER\tC:\\WINDOWS", false},
      {"GROUP\tC:\\MENU\\PROGRAMS\\Lexiloom 2.0", true},
      {"GROUP\tc:\\menu\\programs\\LEXILOOM 2.0", true},
      {"GROUP\tC:\\MENU\\PROGRAMS", false},
      {"GROUP\tC:\\MENU\\PROGRAMS\\Other", false},  // another product's group
      {"GROUP\tC:\\MENU\\PROGRAMS\\Lexiloom 2.0\\B", false},
      {"SHORTCUT\t900\t12345678\tC:\\MENU\\PROGRAMS\\Lexiloom 2.0\\READ ME.lnk", true},
      {"SHORTCUT\t900\t12345678\tC:\\MENU\\PROGRAMS\\VICTIM.lnk", false},
      {"SHORTCUT\t900\t12345678\tC:\\MENU\\PROGRAMS\\Other\\Other.lnk", false},
      {"SHORTCUT\t900\t12345678\tC:\\MENU\\PROGRAMS\\Lexiloom 2.0\\SUB\\X.lnk", false},
      {"SHORTCUT\t900\t12345678\tC:\\MENU\\PROGRAMS\\Lexiloom 2.0\\README.TXT", false},
      {"DELETE\tC:\\LXLM20\\READ.ME", false},
  };
  for (const auto& c : cases) {
    LogRecords records = Read(c.line + "\r\n");
    EXPECT_EQ(c.kept ? 1 : 0, records.count) << c.line;
    FreeLogRecords(&records);
  }
}

// A linguistic comparison ignores a soft hyphen (0xAD) and takes "\xDF" for "ss" and
// "\xC6" for "AE": a folder a user named so (a link to another folder) passed as the
// destination. Paths match byte for byte beyond ASCII, ASCII letters in either case.
TEST(LogRecords, OnlyAsciiLettersMatchInAnotherCase) {
  const struct {
    const char* root;
    std::string path;
    bool kept;
  } cases[] = {
      {"C:\\CLASSES\\", "C:\\CLA\xAD\xDF" "ES\\IMPORTANT.DLL", false},
      {"C:\\CLASSES\\", "C:\\CLA\xDF" "ES\\IMPORTANT.DLL", false},
      {"C:\\CLASSES\\", "C:\\CLAS\xADSES\\IMPORTANT.DLL", false},
      {"C:\\AE\\", "C:\\\xC6\\IMPORTANT.DLL", false},
      {"C:\\\xC6\\", "C:\\\xE6\\IMPORTANT.DLL", false},
      {"C:\\\xC6\\", "C:\\\xC6\\IMPORTANT.DLL", true},
      {"C:\\CLASSES\\", "c:\\classes\\IMPORTANT.DLL", true},
  };
  for (const auto& c : cases) {
    const std::string text = "LOG\t1\r\nCOPIED\t12\t0000ABCD\t" + c.path + "\r\nFOLDER\t" +
                             c.path.substr(0, c.path.rfind('\\')) + "\r\n";
    LogRecords records;
    ASSERT_TRUE(ReadLogRecords(text.data(), static_cast<DWORD>(text.size()), c.root, "", &records));
    EXPECT_EQ(c.kept ? 2 : 0, records.count) << c.path;
    FreeLogRecords(&records);
  }
}

TEST(LogRecords, FieldsAndKindsAreReadAsWritten) {
  LogRecords records = Read("COPIED\t4294967295\tFFFFFFFF\tC:\\LXLM20\\A.TXT\r\nSKIPPED\t1\t00000001\tC:\\LXLM20\\B.TXT\r\n"
                            "FOLDER\tC:\\LXLM20\\SUB\r\n");
  ASSERT_EQ(3, records.count);
  EXPECT_EQ(kInstalled, records.items[0].kind);
  EXPECT_EQ(0xFFFFFFFFu, records.items[0].size);
  EXPECT_EQ(0xFFFFFFFFu, records.items[0].crc);
  EXPECT_STREQ("C:\\LXLM20\\A.TXT", records.items[0].path);
  EXPECT_EQ(kKept, records.items[1].kind);
  EXPECT_EQ(kFolder, records.items[2].kind);
  FreeLogRecords(&records);
}

// The second form: a SHA-256 (or "-") before each file's path, the kept engine's
// ENGINE lines, SECTION lines with their folders; the third: each file's state (the
// vendor's, the user's, one put beside) and the time the engine gave it. A line of
// another form's shape is no line of the log's.
TEST(LogRecords, EachFormsHashesStatesTimesEngineAndSectionsAreReadAndHeldToTheFolder) {
  const std::string sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const std::string time = "01D2A3B4C5D6E7F8";
  const struct {
    int form;
    std::string line;
    LogKind kind;  // what is kept
    bool hashed, timed;
  } cases[] = {
      {2, "COPIED\t3\t352441C2\t" + sha + "\tC:\\LXLM20\\A.TXT", kInstalled, true, false},
      {2, "COPIED\t3\t352441C2\t-\tC:\\LXLM20\\A.TXT", kInstalled, false, false},
      {2, "KEPTNEWER\t3\t352441C2\t-\tC:\\LXLM20\\A.TXT", kKept, false, false},
      {2, "ENGINE\t3\t352441C2\t" + sha + "\tC:\\LXLM20\\~SETUP\\INSTENG.DLL", kEngine, true, false},
      {2, "SECTION\tMAIN\tC:\\LXLM20\\", kSection, false, false},
      {2, "SECTION\tDOS\tc:\\lxlm20\\DOS\\", kSection, false, false},
      {2, "COPIED\t3\t352441C2\tC:\\LXLM20\\A.TXT", kNothing, false, false},                    // the first form's shape
      {2, "COPIED\t3\t352441C2\t" + sha.substr(1) + "\tC:\\LXLM20\\A.TXT", kNothing, false, false},  // a digit short
      {2, "COPIED\t3\t352441C2\tBA" + sha.substr(2) + "\tC:\\LXLM20\\A.TXT", kNothing, false, false},  // not its form
      {2, "ENGINE\t3\t352441C2\t-\tC:\\LXLM20\\~SETUP\\INSTENG.DLL", kNothing, false, false},   // an engine without its hash
      {2, "ENGINE\t3\t352441C2\t" + sha + "\tC:\\OTHER\\INSTENG.DLL", kNothing, false, false},
      {2, "SECTION\tMAIN\tC:\\OTHER\\", kNothing, false, false},
      {2, "SECTION\tMAIN\tC:\\LXLM20", kNothing, false, false},                      // no backslash
      {2, "SECTION\tMAIN\tC:\\LXLM20\\..\\OTHER\\", kNothing, false, false},
      {2, "SECTION\t\tC:\\LXLM20\\", kNothing, false, false},                      // no name
      {2, "SECTION\t" + std::string(64, 'S') + "\tC:\\LXLM20\\", kNothing, false, false},  // too long a name
      {3, "COPIED\t3\t352441C2\t" + sha + "\t" + time + "\tC:\\LXLM20\\A.TXT", kInstalled, true, true},
      {3, "USER\t3\t352441C2\t" + sha + "\t" + time + "\tC:\\LXLM20\\A.TXT", kKept, true, true},
      {3, "BESIDE\t3\t352441C2\t" + sha + "\t-\tC:\\LXLM20\\A.TXT.NEW", kBeside, true, false},
      {3, "COPIED\t3\t352441C2\t" + sha + "\tC:\\LXLM20\\A.TXT", kNothing, false, false},  // the second form's shape
      {3, "USER\t3\t352441C2\t-\t-\tC:\\LXLM20\\A.TXT", kNothing, false, false},       // the user's, without its hash
  };
  for (const auto& c : cases) {
    const std::string text = "; Lexiloom 2.0 setup log\r\nLOG\t" + std::to_string(c.form) + "\r\n" + c.line +
                             "\r\nRESULT\tCOMPLETE\r\n";
    LogRecords records;
    ASSERT_TRUE(ReadLogRecords(text.data(), static_cast<DWORD>(text.size()), kRoot, kGroup, &records));
    ASSERT_EQ(c.kind == kNothing ? 0 : 1, records.count) << c.line;
    if (records.count) {
      EXPECT_EQ(c.kind, records.items[0].kind) << c.line;
      EXPECT_EQ(c.hashed, records.items[0].hashed) << c.line;
      EXPECT_EQ(c.timed, records.items[0].timed) << c.line;
      if (c.hashed) EXPECT_EQ(0xBA, records.items[0].sha[0]) << c.line;
      if (c.timed) EXPECT_EQ(0x01D2A3B4C5D6E7F8ull, records.items[0].time) << c.line;
      if (c.kind == kSection) EXPECT_STRNE("", records.items[0].section) << c.line;
    }
    FreeLogRecords(&records);
  }
}

TEST(LogRecords, WhatIsNoLogOrCutShortIsNotRead) {
  LogRecords records;
  const std::string notALog = "COPIED\t12\t0000ABCD\tC:\\LXLM20\\READ.ME\r\n";
  EXPECT_FALSE(ReadLogRecords(notALog.data(), static_cast<DWORD>(notALog.size()), kRoot, kGroup, &records));
  EXPECT_EQ(0, records.count);
  // A last line without its end is not acted on; a path too long for a record neither.
  const std::string cut = "LOG\t1\r\nCOPIED\t12\t0000ABCD\tC:\\LXLM20\\READ.ME";
  ASSERT_TRUE(ReadLogRecords(cut.data(), static_cast<DWORD>(cut.size()), kRoot, kGroup, &records));
  EXPECT_EQ(0, records.count);
  FreeLogRecords(&records);
  records = Read("COPIED\t12\t0000ABCD\tC:\\LXLM20\\" + std::string(300, 'A') + "\r\n");
  EXPECT_EQ(0, records.count);
  FreeLogRecords(&records);
}

}  // namespace
