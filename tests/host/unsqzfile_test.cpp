// The UNSQZ container: round trips, header checks, damaged members.
#include <gtest/gtest.h>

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

}  // namespace
