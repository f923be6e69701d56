// The UNSQZ container: round trips, header checks, damaged members.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "randombytes.h"

#include <random>
#include <string>

#include "unsqzfile.h"

namespace {

TEST(Unsqz, RoundTripsATableOfInputs) {
  const std::string inputs[] = {"", "x", std::string(100000, 'a'), RandomBytes(70000, 1),
                                "line 1\r\nline 2\r\n\x1A", std::string(1, '\0')};
  for (const std::string& input : inputs) {
    const std::string packed = UnsqzEncode(input);
    EXPECT_TRUE(HasUnsqzHeader(packed));
    std::string out;
    UnsqzResult error = UnsqzResult::Ok;
    ASSERT_TRUE(UnsqzDecode(packed, &out, &error)) << input.size();
    EXPECT_EQ(input, out);
  }
}

TEST(Unsqz, TheSameInputGivesTheSameBytes) {
  const std::string input = RandomBytes(5000, 2) + std::string(5000, 'z');
  EXPECT_EQ(UnsqzEncode(input), UnsqzEncode(input));
}

TEST(Unsqz, HeaderChecks) {
  const std::string good = UnsqzEncode("hello");
  EXPECT_TRUE(HasUnsqzHeader(good));
  std::string bad = good;
  bad[1] = 'x';
  EXPECT_FALSE(HasUnsqzHeader(bad));  // magic
  bad = good;
  bad[2] = 7;
  EXPECT_FALSE(HasUnsqzHeader(bad));  // not deflate
  bad = good;
  bad[3] = static_cast<char>(0x20);
  EXPECT_FALSE(HasUnsqzHeader(bad));  // reserved flag
  bad = good.substr(0, 9);
  EXPECT_FALSE(HasUnsqzHeader(bad));  // cut short
  // A name field that never ends.
  std::string named = good.substr(0, 10);
  named[3] = 0x08;
  named += "NAME.TXT";
  EXPECT_FALSE(HasUnsqzHeader(named));
  named += '\0';
  EXPECT_TRUE(HasUnsqzHeader(named));
  EXPECT_FALSE(HasUnsqzHeader("SZDD\x88\xF0\x27\x33" "A\0\0\0\0\0"));
}

TEST(Unsqz, DamagedMembersAreRefusedWithTheirReason) {
  const std::string input = RandomBytes(20000, 3);
  const std::string good = UnsqzEncode(input);
  const struct {
    std::string data;
    UnsqzResult reason;
  } cases[] = {
      {good.substr(0, good.size() / 2), UnsqzResult::Corrupt},  // cut in the data
      {good.substr(0, good.size() - 4), UnsqzResult::Corrupt},  // cut in the trailer
      {good + "x", UnsqzResult::Corrupt},                        // something after it
      {good.substr(0, good.size() - 8) + std::string("\x01\x02\x03\x04", 4) + good.substr(good.size() - 4),
       UnsqzResult::Mismatch},                                   // wrong CRC-32
      {good.substr(0, good.size() - 4) + std::string("\x01\x00\x00\x00", 4), UnsqzResult::Mismatch},
      {"plain text", UnsqzResult::NotUnsqz},
  };
  for (const auto& c : cases) {
    std::string out = "untouched";
    UnsqzResult error = UnsqzResult::Ok;
    EXPECT_FALSE(UnsqzDecode(c.data, &out, &error));
    EXPECT_EQ(c.reason, error) << c.data.size();
    EXPECT_TRUE(out.empty());
  }
}

// UNSQZ.DLL's expansion stops at the trailer's length: a bomb of 256 MiB of zeros whose
// trailer says 10 bytes is refused before it writes more than a block. (With files
// limited to 1 MiB here, one that went on would fail to write instead.)
TEST(Unsqz, AFileExpandsNoFurtherThanItsTrailerSays) {
  std::string bomb = UnsqzEncode(std::string(256 << 20, '\0'));
  bomb.replace(bomb.size() - 4, 4, std::string("\x0A\0\0\0", 4));
  char dir[] = "/tmp/unsqzXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string source = std::string(dir) + "/BOMB.GZ", destination = std::string(dir) + "/OUT";
  FILE* file = std::fopen(source.c_str(), "wb");
  ASSERT_TRUE(file);
  std::fwrite(bomb.data(), 1, bomb.size(), file);
  std::fclose(file);
  rlimit before;
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 1 << 20;
  std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const UnsqzResult result = ExpandUnsqzFile(source.c_str(), destination.c_str());
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(UnsqzResult::Mismatch, result);
  EXPECT_NE(0, access(destination.c_str(), F_OK)) << "nothing is left behind";
  std::remove(source.c_str());
  rmdir(dir);
}

}  // namespace
