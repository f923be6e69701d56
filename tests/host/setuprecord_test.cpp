// SETUP.LOG's lines as every reader takes them: the forms the engine wrote, a round trip
// of what it writes now, and the refusals of lines and paths a planted log may hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "setuprecord.h"

namespace {

// Sixty-four lowercase hex digits, the width of a SHA-256 in text. The tests check only a line's
// shape, so no file has to hash to this.
const std::string kSha(64, 'a');

// The parser takes a pointer and a length, and a refusal is read from the record's kind. Callers
// keep the parsed string in a variable that lives as long as they use the record.
RecordLine Parse(const std::string& line, int form) {
  RecordLine record;
  ParseRecordLine(line.data(), static_cast<int>(line.size()), form, &record);
  return record;
}

// The form decides what a line means: COPIED with just two columns before its path is a vendor
// record in form 1, but is refused in forms 0 and 3. Form 2 adds the hash column and form 3 the
// time column after it.
TEST(SetupRecord, ReadsEveryFormTheEngineWroteAndRefusesOtherShapes) {
  struct Case {
    std::string line;
    // The number given by the log's LOG line, 0 while none has been read.
    int form;
    RecordKind kind;
    // True only when the column holds a value: "-" gives false, as does a form without the column.
    // A refused line must leave both false, even where its hash was well formed and a later field
    // spoiled it.
    bool hashed, timed;
  } cases[] = {
      {"COPIED\t12\t0000ABCD\tC:\\LX\\A.TXT", 1, kRecordVendor, false, false},
      {"COPIED\t12\t0000ABCD\t" + kSha + "\tC:\\LX\\A.TXT", 2, kRecordVendor, true, false},
      {"COPIED\t12\t0000ABCD\t-\tC:\\LX\\A.TXT", 2, kRecordVendor, false, false},
      {"COPIED\t12\t0000ABCD\t" + kSha + "\t01D2A3B4C5D6E7F8\tC:\\LX\\A.TXT", 3, kRecordVendor, true, true},
      {"USER\t12\t0000ABCD\t" + kSha + "\t-\tC:\\LX\\A.TXT", 3, kRecordUser, true, false},
      {"BESIDE\t12\t0000ABCD\t" + kSha + "\t01D2A3B4C5D6E7F8\tC:\\LX\\A.TXT.NEW", 3, kRecordBeside, true, true},
      {"KEPTNEWER\t12\t0000ABCD\t-\t-\tC:\\LX\\A.TXT", 3, kRecordKeptNewer, false, false},
      {"ENGINE\t12\t0000ABCD\t" + kSha + "\tC:\\LX\\~SETUP\\INSTENG.DLL", 2, kRecordEngine, true, false},
      {"SHORTCUT\t12\t0000ABCD\tC:\\P\\G\\A.lnk", 3, kRecordShortcut, false, false},
      {"SECTION\tMAIN\tC:\\LX\\", 3, kRecordSection, false, false},
      {"LOG\t3", 0, kRecordForm, false, false},
      // Shapes no engine wrote.
      {"LOG\t4", 0, kRecordNone, false, false},
      {"COPIED\t12\t0000ABCD\tC:\\LX\\A.TXT", 0, kRecordNone, false, false},       // before its LOG line
      {"COPIED\t12\t0000ABCD\tC:\\LX\\A.TXT", 3, kRecordNone, false, false},       // the first form's shape
      {"COPIED\t12\t0000ABCD\t-\t-\tC:\\LX\\A.TXT", 3, kRecordVendor, false, false},  // carried from form 1
      {"USER\t12\t0000ABCD\t" + kSha + "\tC:\\LX\\A.TXT", 2, kRecordNone, false, false},
      {"COPIED\t12\t0000abcd\t" + kSha + "\t-\tC:\\LX\\A.TXT", 3, kRecordNone, false, false},
      {"COPIED\t4294967296\t0000ABCD\t" + kSha + "\t-\tC:\\LX\\A.TXT", 3, kRecordNone, false, false},
      {"COPIED\t12\t0000ABCD\t" + kSha + "\t1D2A3B4C5D6E7F8\tC:\\LX\\A.TXT", 3, kRecordNone, false, false},
      {"COPIED\t12\t0000ABCD\t" + kSha + "\t-\tC:\\LX\\A.TXT\tMORE", 3, kRecordNone, false, false},
      {"ENGINE\t12\t0000ABCD\t-\t-\tC:\\LX\\~SETUP\\INSTENG.DLL", 3, kRecordNone, false, false},
      {"SECTION\t\tC:\\LX\\", 3, kRecordNone, false, false},
  };
  for (const Case& c : cases) {
    const RecordLine record = Parse(c.line, c.form);
    EXPECT_EQ(c.kind, record.kind) << c.line;
    EXPECT_EQ(c.hashed, record.hashed) << c.line;
    EXPECT_EQ(c.timed, record.timed) << c.line;
  }
  const std::string line = "SECTION\tMAIN\tC:\\LX\\";
  const RecordLine section = Parse(line, 3);
  // Text and target come with lengths, so the strings are built from both and not up to a NUL.
  EXPECT_EQ("MAIN", std::string(section.text, section.textLength));
  EXPECT_EQ("C:\\LX\\", std::string(section.target, section.targetLength));
}

TEST(SetupRecord, WhatIsWrittenIsReadBackAsItWas) {
  // The plain literals are wrapped in std::string because the braced list must deduce a single
  // element type. 4294967295 is the largest size accepted; one more is refused in the table above.
  for (const std::string& line :
       {"COPIED\t4294967295\tFFFFFFFF\t" + kSha + "\tFFFFFFFFFFFFFFFF\tC:\\LX\\A.TXT\r\n",
        "USER\t0\t00000000\t" + kSha + "\t-\tC:\\LX\\SUB\\A.TXT\r\n", std::string("SHORTCUT\t9\t0000ABCD\tC:\\P\\A.lnk\r\n"),
        std::string("SECTION\tMAIN\tC:\\LX\\\r\n"), std::string("FOLDER\tC:\\LX\r\n"), std::string("EARLIER\r\n"),
        std::string("RESULT\tCOMPLETE\r\n"), std::string("; Orrery 1.0 setup log\r\n")}) {
    // The parser gets the line without its "\r\n", which the formatter puts back.
    const std::string bare = line.substr(0, line.size() - 2);
    const RecordLine record = Parse(bare, kRecordFormNow);
    ASSERT_NE(kRecordNone, record.kind) << line;
    char out[400];
    EXPECT_EQ(static_cast<int>(line.size()), FormatRecordLine(record, out, sizeof out));
    EXPECT_EQ(line, out);
    // The returned length leaves out the NUL, but the buffer must hold it: "EARLIER\r\n" is 9
    // characters, so 9 bytes are too few and the result is 0.
    EXPECT_EQ(0, FormatRecordLine(record, out, static_cast<int>(line.size()))) << "no room for its NUL";
  }
}

// Beginning with the root's text is not enough, since ".." can lead out again. Windows drops a
// trailing dot or blank, and takes names such as NUL or COM1.TXT for devices in any folder.
TEST(SetupRecord, APathIsTheInstallationsOnlyWhenCanonicalAndInside) {
  const char* root = "C:\\LXLM20\\";
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {
      {"C:\\LXLM20\\READ.ME", true},
      {"c:\\lxlm20\\INCLUDE\\LXLM.H", true},
      {"C:\\LXLM20\\\xC9T\xC9.TXT", true},
      {"C:\\LXLM20", false},  // the folder itself is no file
      {"C:\\LXLM200\\READ.ME", false},
      {"C:\\OTHER\\VICTIM.TXT", false},
      {"C:\\LXLM20\\..\\OTHER\\VICTIM.TXT", false},
      {"C:\\LXLM20\\.\\READ.ME", false},
      {"C:\\LXLM20\\READ.ME.", false},
      {"C:\\LXLM20\\READ.ME ", false},
      {"C:\\LXLM20\\READ.ME:STREAM", false},
      {"C:\\LXLM20\\\\READ.ME", false},
      {"C:\\LXLM20\\NUL", false},
      {"C:\\LXLM20\\CON", false},
      {"C:\\LXLM20\\SUB\\COM1.TXT", false},
      {"C:\\LXLM20\\aux.h", false},
      {"\\\\SERVER\\SHARE\\LXLM20\\READ.ME", false},
      {"\\\\?\\C:\\LXLM20\\READ.ME", false},
      {"C:\\LXLM20\\R\xDF" "AD.ME", true},
      {"C:\\LXLM20\\A/B", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.inside, IsInstallationPath(c.path, static_cast<int>(std::strlen(c.path)), root, false)) << c.path;
  }
  // The last argument admits the folder itself, here 9 characters without the root's closing
  // backslash; the table passes false and refuses the same path.
  EXPECT_TRUE(IsInstallationPath("C:\\LXLM20", 9, root, true));
  // Only ASCII folds: "\xDF" is no "SS".
  EXPECT_NE(0, CompareRecordPaths("C:\\STRASSE", "C:\\STRA\xDF" "E", -1));
}

}  // namespace
