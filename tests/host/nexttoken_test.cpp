// MAIN's command-line tokeniser, as a table of command tails.
#include <gtest/gtest.h>

#include <string>

#include "nexttoken.h"

namespace {

TEST(NextToken, TableOfCommandTails) {
  const struct {
    const char* text;
    int16_t n;
    int result;
    const char* token;
  } cases[] = {
      {"A:\\ C:\\WINDOWS\\~SETUPS\\", 1, 1, "A:\\"},
      {"A:\\ C:\\WINDOWS\\~SETUPS\\", 2, 1, "C:\\WINDOWS\\~SETUPS\\"},
      {" A:\\ C:\\W\\", 1, 1, "A:\\"},   // one leading blank is allowed
      {" A:\\ C:\\W\\", 2, 1, "C:\\W\\"},
      {"A:\\  C:\\W\\", 2, 1, ""},       // two blanks: an empty token between them
      {"A:\\  C:\\W\\", 3, 1, "C:\\W\\"},
      {"A:\\ C:\\W\\ ", 2, 1, "C:\\W\\"},  // a trailing blank changes nothing
      {"A:\\ C:\\W\\ ", 3, 0, ""},
      {"A:\\ B:\\ C:\\", 2, 1, "B:\\"},  // further tokens are ignored
      {" ", 1, 1, ""},                     // one blank: not empty, an empty first token
      {" ", 2, 0, ""},
      {"  C:\\W\\", 1, 1, ""},             // two blanks then a path
      {"  C:\\W\\", 2, 1, "C:\\W\\"},
      {"", 1, 1, ""},                      // the first token always exists
      {"A:\\ C:\\W\\", 3, 0, ""},
      {"A:\\", 0, 0, ""},
      {"A:\\", -1, 0, ""},
  };
  for (const auto& c : cases) {
    char dest[160] = "untouched";
    EXPECT_EQ(c.result, NextToken(c.text, dest, sizeof dest, c.n)) << '"' << c.text << "\" " << c.n;
    EXPECT_STREQ(c.token, dest) << '"' << c.text << "\" " << c.n;
  }
}

TEST(NextToken, MissingArgumentsAndTokensThatDoNotFit) {
  char dest[160] = "untouched";
  EXPECT_EQ(0, NextToken(nullptr, dest, sizeof dest, 1));
  EXPECT_STREQ("untouched", dest);
  EXPECT_EQ(0, NextToken("A:\\", nullptr, 160, 1));
  const std::string fits(159, 'x'), tooLong(160, 'x');
  EXPECT_EQ(1, NextToken((fits + " B").c_str(), dest, sizeof dest, 1));
  EXPECT_EQ(fits, dest);
  EXPECT_EQ(kTokenTooLong, NextToken(("A " + tooLong).c_str(), dest, sizeof dest, 2));
  EXPECT_STREQ("", dest);
  const std::string text = "C:\\W\\";
  NextToken(text.c_str(), dest, sizeof dest, 1);
  EXPECT_EQ("C:\\W\\", text);  // the text itself is not changed
}

}  // namespace
