// Streaming expansion: the same bytes as the whole-buffer decoders, in any size of
// input piece, and never more output than the caller expects.
#include <gtest/gtest.h>

#include <string>

#include "expandstream.h"
#include "randombytes.h"
#include "szdd.h"
#include "unsqzfile.h"

namespace {

// Expands `packed`, handing it over in pieces of `piece` bytes.
ExpandResult Expand(PackMethod method, const std::string& packed, uint64_t size, size_t piece, std::string* out) {
  // Both lambdas work on locals of this call: `at` is how far `packed` has been read, and it has
  // to outlive every call of the reader. `out` is emptied first, so a caller may use one string
  // for several expansions.
  size_t at = 0;
  out->clear();
  return ExpandStream(
      method, size,
      [&](char* buffer, size_t capacity, size_t* got) {
        *got = std::min({capacity, piece, packed.size() - at});
        // Once `packed` is used up, *got is 0 and copy takes nothing. The end of the data is told
        // by true with a count of 0; false is kept for a read error.
        packed.copy(buffer, *got, at);
        at += *got;
        return true;
      },
      [&](const char* data, size_t n) {
        out->append(data, n);
        return true;
      });
}

std::string Text(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) text += "LxString::Split(" + std::to_string(i % 29) + ");\r\n";
  return text;
}

TEST(ExpandStream, GivesWhatTheEncodersPackedInAnyPieces) {
  // The 4095 'q's and "tail" make 4099 bytes, so the tail straddles offset 4096, the size of the
  // SZDD window.
  const std::string inputs[] = {"", "x", std::string(5000, ' '), std::string(300000, 'a'), RandomBytes(100000, 3),
                                Text(20000), std::string(4095, 'q') + "tail"};
  for (const std::string& input : inputs) {
    for (size_t piece : {size_t{1}, size_t{7}, size_t{65536}}) {
      // One byte per call is tried on the inputs of 0, 1, 5000 and 4099 bytes only; the larger
      // ones would take a call for each packed byte.
      if (piece == 1 && input.size() > 10000) continue;
      SCOPED_TRACE(std::to_string(input.size()) + " bytes in pieces of " + std::to_string(piece));
      std::string out;
      EXPECT_EQ(ExpandResult::Ok, Expand(PackMethod::Szdd, SzddEncode(input), input.size(), piece, &out));
      EXPECT_EQ(input, out);
      EXPECT_EQ(ExpandResult::Ok, Expand(PackMethod::Unsqz, UnsqzEncode(input), input.size(), piece, &out));
      EXPECT_EQ(input, out);
    }
  }
}

// Whatever the data says, the output stops at the expected size: a gzip bomb of
// 256 MiB of zeros declared as 10 bytes gives 10 bytes at the most.
TEST(ExpandStream, OutputNeverPassesTheExpectedSize) {
  const std::string zeros(256 << 20, '\0');
  const std::string bomb = UnsqzEncode(zeros);
  // Without this the test would prove little: the 256 MiB must really have shrunk below 1 MiB.
  ASSERT_LT(bomb.size(), 1u << 20);
  std::string out;
  EXPECT_EQ(ExpandResult::Damaged, Expand(PackMethod::Unsqz, bomb, 10, 65536, &out));
  EXPECT_LE(out.size(), 10u);

  const std::string szdd = SzddEncode(std::string(1 << 20, 'z'));
  EXPECT_EQ(ExpandResult::Damaged, Expand(PackMethod::Szdd, szdd, 10, 65536, &out));  // header promises more
}

// Cutting 5 bytes from the gzip leaves 3 of its 8 trailer bytes (CRC and size). The wrong trailer
// changes the top byte of the size, which is 0 for so short a text. A stored file is refused as
// well, since ExpandStream takes only the packed methods. The output is not looked at: part of it
// may have been handed over before the damage showed.
TEST(ExpandStream, DamagedCutShortOrTrailingDataIsRefused) {
  const std::string input = Text(500);
  const std::string szdd = SzddEncode(input), gz = UnsqzEncode(input);
  const struct {
    const char* name;
    PackMethod method;
    std::string packed;
    uint64_t size;
  } cases[] = {
      {"SZDD cut short", PackMethod::Szdd, szdd.substr(0, szdd.size() / 2), input.size()},
      {"SZDD with a byte after its end", PackMethod::Szdd, szdd + "x", input.size()},
      {"SZDD expected shorter than its header says", PackMethod::Szdd, szdd, input.size() - 1},
      {"SZDD header only", PackMethod::Szdd, szdd.substr(0, 13), input.size()},
      {"not SZDD", PackMethod::Szdd, input, input.size()},
      {"gzip cut short", PackMethod::Unsqz, gz.substr(0, gz.size() - 5), input.size()},
      {"gzip with a byte after its end", PackMethod::Unsqz, gz + "x", input.size()},
      {"gzip expected longer", PackMethod::Unsqz, gz, input.size() + 1},
      {"gzip with a wrong trailer", PackMethod::Unsqz, gz.substr(0, gz.size() - 1) + "\x7F", input.size()},
      {"not gzip", PackMethod::Unsqz, input, input.size()},
      {"stored", PackMethod::None, input, input.size()},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(ExpandResult::Damaged, Expand(c.method, c.packed, c.size, 65536, &out)) << c.name;
  }
}

TEST(ExpandStream, AReadErrorAndAStopAreToldApart) {
  const std::string packed = SzddEncode(Text(5000));
  // The expected size of 10 plays no part here, as the first read already fails.
  const auto failing = [](char*, size_t, size_t*) { return false; };
  const auto sink = [](const char*, size_t) { return true; };
  EXPECT_EQ(ExpandResult::ReadFailed, ExpandStream(PackMethod::Szdd, 10, failing, sink));
  EXPECT_EQ(ExpandResult::ReadFailed, ExpandStream(PackMethod::Unsqz, 10, failing, sink));
  size_t at = 0;
  const auto read = [&](char* buffer, size_t capacity, size_t* got) {
    *got = std::min(capacity, packed.size() - at);
    packed.copy(buffer, *got, at);
    at += *got;
    return true;
  };
  // The packed data and the size are both right, so the result can only come from the sink's
  // false.
  EXPECT_EQ(ExpandResult::Stopped,
            ExpandStream(PackMethod::Szdd, Text(5000).size(), read, [](const char*, size_t) { return false; }));
}

}  // namespace
