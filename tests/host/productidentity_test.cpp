// A product's identity and the order of its versions: what an update finds and how it
// stands to the installed version.
#include <gtest/gtest.h>

#include "productidentity.h"

namespace {

TEST(ProductIdentity, IsTheNameLessItsVersion) {
  const struct {
    const char *name, *version, *identity;
  } cases[] = {
      {"Lexiloom 2.0", "2.0", "Lexiloom"},
      {"Lexiloom  2.0", "2.0", "Lexiloom"},
      {"Lexiloom 2.0", "2.1", "Lexiloom 2.0"},  // the name does not end with its version
      {"Lexiloom2.0", "2.0", "Lexiloom2.0"},
      {"2.0", "2.0", "2.0"},
      {" 2.0", "2.0", " 2.0"},
      {"Quillpad", "", "Quillpad"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.identity, DefaultIdentity(c.name, c.version)) << c.name << " " << c.version;
}

TEST(ProductIdentity, VersionsCompareNumberByNumber) {
  const struct {
    const char *a, *b;
    int order;
  } cases[] = {
      {"2.0", "2.0", 0},  {"2", "2.0.0.0", 0}, {"2.9", "2.10", -1}, {"10.0", "9.9", 1},
      {"1.0.0.1", "1.0", 1}, {"65535", "65534", 1},
      // Not dotted numbers: the same only as the same text, else before any version.
      {"beta", "beta", 0}, {"beta", "1.0", -1}, {"1.0", "", 1}, {"1.0.0.0.0", "1.0", -1}, {"1..0", "1.0", -1},
      {"65536", "1.0", -1},
  };
  for (const auto& c : cases) {
    const int got = CompareVersions(c.a, c.b);
    EXPECT_EQ(c.order, got < 0 ? -1 : got > 0 ? 1 : 0) << c.a << " against " << c.b;
  }
  EXPECT_TRUE(IsDottedVersion("1.2.3.4"));
  EXPECT_FALSE(IsDottedVersion("1.2.3.4.5"));
}

}  // namespace
