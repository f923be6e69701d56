/*
 * Checks how AgeOf sorts an existing file's time against a script's: up to two seconds later is
 * still the same time, one tick more is newer, and three seconds earlier is older.
 */
#include <gtest/gtest.h>

#include "writetime.h"

namespace {

// A FILETIME counts steps of 100 nanoseconds, ten million to the second.
constexpr uint64_t kSecond = 10000000;
// 1994-11-15 09:00:01 UTC as a FILETIME: an odd second, which FAT cannot keep.
constexpr uint64_t kScript = 125495460010000000ull;

TEST(FileAge, TimesWithinTwoSecondsAreOneTime) {
  const struct {
    const char* what;
    uint64_t existing;
    FileAge age;
  } cases[] = {
      {"the same time", kScript, FileAge::Same},
      {"rounded up to FAT's step, as Windows does", kScript + kSecond, FileAge::Same},
      {"rounded down to FAT's step, as fusefat does", kScript - kSecond, FileAge::Same},
      {"a fraction of a second, and two seconds, later", kScript + 2 * kSecond, FileAge::Same},
      {"two seconds and a tick later", kScript + 2 * kSecond + 1, FileAge::Newer},
      {"three seconds earlier", kScript - 3 * kSecond, FileAge::Older},
      {"an hour later (a FAT time read across a change of daylight saving time)", kScript + 3600 * kSecond,
       FileAge::Newer},
      {"an hour earlier", kScript - 3600 * kSecond, FileAge::Older},
  };
  for (const auto& each : cases) EXPECT_EQ(each.age, AgeOf(each.existing, kScript)) << each.what;
}

}  // namespace
