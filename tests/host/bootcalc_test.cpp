// The bootstrap's path and command-line building and its centring arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "bootcalc.h"

namespace {

TEST(StagingPath, DriveRootGetsNoDoubledBackslash) {
  const struct {
    const char* windows;
    const char* staging;
  } cases[] = {{"C:\\WINDOWS", "C:\\WINDOWS\\~SETUPS"},
               {"C:\\", "C:\\~SETUPS"},
               {"d:\\Win", "d:\\Win\\~SETUPS"}};  // the letters are not upper-cased
  for (const auto& c : cases) {
    char out[120];
    EXPECT_EQ(1, MakeStagingPath(c.windows, out, sizeof out)) << c.windows;
    EXPECT_STREQ(c.staging, out) << c.windows;
  }
}

TEST(StagingPath, RefusesWhatDoesNotFit) {
  // 118 bytes hold 117 characters: a Windows directory of 109 characters fits exactly.
  const std::string fits = "C:\\" + std::string(106, 'W');
  char out[118];
  EXPECT_EQ(1, MakeStagingPath(fits.c_str(), out, sizeof out));
  EXPECT_EQ(117u, std::string(out).size());
  EXPECT_EQ(0, MakeStagingPath((fits + "W").c_str(), out, sizeof out));
  EXPECT_STREQ("", out);
}

TEST(MainCommandLine, ExactPiecesAndTheLimit) {
  char out[250];
  EXPECT_EQ(1, BuildMainCommandLine("A:\\", "C:\\WINDOWS\\~SETUPS\\", out, sizeof out));
  EXPECT_STREQ("C:\\WINDOWS\\~SETUPS\\MAIN.EXE A:\\ C:\\WINDOWS\\~SETUPS\\", out);
  EXPECT_EQ(1, BuildMainCommandLine("", "C:\\~SETUPS\\", out, sizeof out));
  EXPECT_STREQ("C:\\~SETUPS\\MAIN.EXE  C:\\~SETUPS\\", out);  // two blanks when no source

  // 2 x staging + 8 + 2 + source = 249 characters fit; one more does not.
  const std::string staging = "C:\\" + std::string(116, 'S');  // 119 characters
  EXPECT_EQ(1, BuildMainCommandLine("", staging.c_str(), out, sizeof out));
  EXPECT_EQ(248u, std::string(out).size());
  EXPECT_EQ(1, BuildMainCommandLine("A", staging.c_str(), out, sizeof out));
  EXPECT_EQ(0, BuildMainCommandLine("AB", staging.c_str(), out, sizeof out));
  EXPECT_STREQ("", out);
}

TEST(CenterEdge, SignedSixteenBitHalvesTruncateTowardZero) {
  const struct {
    int32_t outerLow, outerHigh, innerLow, innerHigh;
    int16_t edge;
  } cases[] = {
      {0, 1024, 0, 240, 512 - 120},
      {0, 1024, 0, 241, 512 - 120},   // -241 / 2 is -120, not -121
      {0, 1025, 10, 251, 512 - 120},  // 1025 / 2 is 512
      {0, 768, 0, 111, 384 - 55},
      {0, 70000, 0, 100, 2232 - 50},  // 70000 wraps to 4464 in 16 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.edge, CenterEdge(c.outerLow, c.outerHigh, c.innerLow, c.innerHigh))
        << c.outerHigh << ' ' << c.innerHigh;
  }
}

}  // namespace
