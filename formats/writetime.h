// How the write time of a file at the destination compares with the script's, both in
// FILETIME units (100 ns). FAT keeps times in 2-second steps (Windows rounds up to the
// next step, other systems, and copies made elsewhere, down), so times within 2 seconds
// are one time: a file is newer only when it is more than 2 seconds later.
#pragma once
#include <cstdint>

enum class FileAge { Older, Same, Newer };

constexpr uint64_t kSameTimeSpan = 2 * 10000000ull;

constexpr FileAge AgeOf(uint64_t existing, uint64_t script) {
  if (existing > script + kSameTimeSpan) return FileAge::Newer;
  if (existing + kSameTimeSpan < script) return FileAge::Older;
  return FileAge::Same;
}
