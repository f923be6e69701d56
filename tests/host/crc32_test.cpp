// The fast CRC-32 against zlib's over lengths around every step of the folding, at
// odd alignments, and continued across calls.
#include <gtest/gtest.h>
#include <zlib.h>

#include "crc32.h"
#include "randombytes.h"

namespace {

// Checks Crc32 and Crc32Update against zlib's crc32, which Zlib wraps as the reference. The first
// test compares whole buffers, short and large. The second feeds one buffer in two pieces, and
// passes the result of the first call in as the start value of the next.
uint32_t Zlib(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

TEST(Crc32, AgreesWithZlibForEveryLengthAndAlignment) {
  const std::string noise = RandomBytes(4096, 7);
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t size = 0; size <= 300; ++size) {
      const std::string data = noise.substr(offset, size);
      ASSERT_EQ(Zlib(data), Crc32(data)) << "size " << size << ", offset " << offset;
    }
  }
  const std::string large = RandomBytes(3 << 20, 8) + std::string(1000, '\0') + std::string(999, '\xFF');
  EXPECT_EQ(Zlib(large), Crc32(large));
}

TEST(Crc32, ContinuesAcrossPieces) {
  const std::string data = RandomBytes(10000, 9);
  // A cut of 0 makes the first piece empty, and its result must still serve as a start value; 63
  // and 64 fall either side of a 64-byte boundary.
  for (size_t cut : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{100}, size_t{5000}, size_t{9999}}) {
    const uint32_t first = Crc32Update(0, data.data(), cut);
    EXPECT_EQ(Zlib(data), Crc32Update(first, data.data() + cut, data.size() - cut)) << cut;
  }
  EXPECT_EQ(0x414FA339u, Crc32("The quick brown fox jumps over the lazy dog"));
}

}  // namespace
