// The string routines of SETUP's toolkit, as tables of cases.
#include <gtest/gtest.h>

#include <string>

#include "toolkit.h"

namespace {

struct FieldCase {
  const char* source;
  const char* delimiter;
  int16_t field;
  int result;
  const char* out;
};

const FieldCase kFieldCases[] = {
    {"a;b;c", ";", 2, 1, "b"},
    {"a;b;c", ";", 3, 1, "c"},
    {"a;b;c", ";", 4, 0, ""},
    {";a;b", ";", 1, 1, "a"},      // one leading delimiter is ignored
    {";;a", ";", 1, 1, ""},        // ... but only one
    {";;a", ";", 2, 1, "a"},
    {"a;b;", ";", 2, 1, "b"},
    {"a;b;", ";", 3, 0, ""},       // a trailing delimiter opens no field
    {"a;;c", ";", 2, 1, ""},       // an empty field between two delimiters exists
    {"", ";", 1, 1, ""},
    {"", ";", 2, 0, ""},
    {";", ";", 1, 1, ""},
    {";", ";", 2, 0, ""},
    {"README", ".", 1, 1, "README"},
    {"README", ".", 2, 0, ""},
    {"TOOLS.DLL", ".", 2, 1, "DLL"},
    {"C:\\WINDOWS\\SYSTEM\\GRID.VBX", "\\", 4, 1, "GRID.VBX"},
    {"C:\\WINDOWS\\SYSTEM\\GRID.VBX", "\\", 1, 1, "C:"},
    {"key=MAIN.EXE", "=", 2, 1, "MAIN.EXE"},
    {"File1=A=B", "=", 2, 1, "A"},
    {"=MAIN.EXE", "=", 2, 0, ""},  // the leading "=" is ignored: one field only
    {"a,b", nullptr, 1, 1, "a,b"},  // no delimiter given: ";"
    {"a;b", nullptr, 2, 1, "b"},
    {"a;b", "", 2, 1, "b"},
    {"x.y.z", ".:", 3, 1, "z"},    // a longer delimiter string: its first character
};

TEST(GetField, TableOfCases) {
  for (const FieldCase& c : kFieldCases) {
    char out[64] = "untouched";
    EXPECT_EQ(c.result, GetField(out, c.source, c.delimiter, c.field))
        << '"' << c.source << "\" field " << c.field;
    EXPECT_STREQ(c.out, out) << '"' << c.source << "\" field " << c.field;
  }
}

TEST(GetField, BadArgumentsLeaveTheOutputAlone) {
  char out[16] = "untouched";
  EXPECT_EQ(0, GetField(out, "a;b", ";", 0));
  EXPECT_EQ(0, GetField(out, "a;b", ";", -1));
  EXPECT_EQ(0, GetField(out, nullptr, ";", 1));
  EXPECT_STREQ("untouched", out);
  EXPECT_EQ(0, GetField(nullptr, "a;b", ";", 1));
}

TEST(GetField, OutputMayBeTheSource) {
  char text[32] = "first;second;third";
  EXPECT_EQ(1, GetField(text, text, ";", 2));
  EXPECT_STREQ("second", text);
}

TEST(GetField, LongSourceAndHighBytes) {
  std::string source(5000, 'x');
  source += ";\xE9t\xE9";
  std::string out(source.size() + 1, '\0');
  EXPECT_EQ(1, GetField(out.data(), source.c_str(), ";", 2));
  EXPECT_STREQ("\xE9t\xE9", out.c_str());
}

TEST(Whitespace, ExactlyTheSixBytes) {
  char text[] = " a b\tc\r\n\v\fd\xE9\xA0";
  EXPECT_STREQ("abcd\xE9\xA0", RemoveWhitespace(text));
  char key[] = "key = MAIN.EXE";
  EXPECT_STREQ("key=MAIN.EXE", RemoveWhitespace(key));
  char lead[] = " \t\r\n\v\f x y ";
  EXPECT_STREQ("x y ", TrimLeft(lead));
  char high[] = "\xA0\x85x";  // no-break space and NEL are not whitespace
  EXPECT_STREQ("\xA0\x85x", TrimLeft(high));
  char blank[] = " \t ";
  EXPECT_STREQ("", TrimLeft(blank));
  EXPECT_STREQ("", RemoveWhitespace(blank));
}

TEST(SubString, TableOfCases) {
  struct {
    const char* source;
    int16_t start, length;
    const char* out;
  } cases[] = {
      {"C:\\WINDOWS", 0, 3, "C:\\"},
      {"abcdef", 2, 3, "cde"},
      {"abcdef", 2, 4, "cdef"},
      {"abcdef", 2, 5, "abcdef"},  // shorter than start + length: the whole source
      {"abc", 0, 0, ""},
      {"", 0, 0, ""},
  };
  for (const auto& c : cases) {
    char out[16] = "untouched";
    SubString(out, c.source, c.start, c.length);
    EXPECT_STREQ(c.out, out) << c.source << ' ' << c.start << ' ' << c.length;
  }
}

TEST(SmallRoutines, CountEqualDrive) {
  EXPECT_EQ(2, CountChar("C:\\A\\B", '\\'));
  EXPECT_EQ(0, CountChar("C:\\A\\B", '.'));
  EXPECT_EQ(0, CountChar("", '.'));
  EXPECT_EQ(1, StrEqual("SETUP", "SETUP"));
  EXPECT_EQ(0, StrEqual("SETUP", "setup"));
  EXPECT_EQ(0, StrEqual("SETUP", "SETUP "));
  EXPECT_EQ(1, StrEqual("", ""));
  EXPECT_EQ(3, DriveNumber("c:\\x"));
  EXPECT_EQ(1, DriveNumber("A:\\"));
  EXPECT_EQ(26, DriveNumber("Z:"));
}

TEST(FileNamePart, TableOfCases) {
  struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\A\\B.TXT", "B.TXT"},
      {"B.TXT", "B.TXT"},
      {"C:\\WINDOWS\\SYSTEM\\GRID.VBX", "GRID.VBX"},
      {"C:\\A\\", ""},                      // a trailing backslash: no name
      {"\\SETUP.EXE", ""},                  // the single leading backslash is no field
      {"C:\\A\\ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},  // 15 characters fit
      {"C:\\A\\ABCDEFGHIJKLMNOP", ""},      // 16 do not: refused, never cut
      {"ABCDEFGHIJKLMNOP", ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.name, FileNamePart(c.path)) << c.path;
}

TEST(Bounded, CopyAndAppendRefuseWhatDoesNotFit) {
  char buffer[8];
  EXPECT_EQ(1, CopyBounded(buffer, sizeof buffer, "1234567"));
  EXPECT_STREQ("1234567", buffer);
  EXPECT_EQ(0, CopyBounded(buffer, sizeof buffer, "12345678"));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(1, CopyBounded(buffer, sizeof buffer, "1234"));
  EXPECT_EQ(1, AppendBounded(buffer, sizeof buffer, "567"));
  EXPECT_EQ(0, AppendBounded(buffer, sizeof buffer, "8"));
  EXPECT_STREQ("1234567", buffer);
}

}  // namespace
