// SHA-256 against the system's sha256sum, with and without the processor's
// extensions, on the lengths around the padding's edges (0, 1, 55, 56, 63, 64,
// 65 bytes) and a large file, whole and in pieces; its text form.
#include "sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "randombytes.h"

namespace {

std::string Hex(const std::string &data, size_t piece) {
  Sha256 hash;
  Sha256Begin(&hash);
  for (size_t at = 0; at < data.size(); at += piece) {
    Sha256Update(&hash, data.data() + at, data.size() - at < piece ? data.size() - at : piece);
  }
  unsigned char digest[kSha256Bytes];
  Sha256End(&hash, digest);
  char text[kSha256Digits + 1];
  Sha256Text(digest, text);
  return text;
}

// What sha256sum says of `data`, written to a file.
std::string Sha256sum(const std::string &data) {
  const std::string path = testing::TempDir() + "sha256-input";
  std::ofstream(path, std::ios::binary) << data;
  FILE *pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
  char out[65] = "";
  if (pipe) {
    if (fread(out, 1, 64, pipe) != 64) out[0] = '\0';
    pclose(pipe);
  }
  std::remove(path.c_str());
  return out;
}

// The processor's SHA extensions (where it has them) and the portable code,
// alike.
TEST(Sha256, AgreesWithSha256sumAtThePaddingsEdgesAndOnALargeFile) {
  const std::string noise = RandomBytes(5 << 20, 11);
  for (const bool extensions : {true, false}) {
    Sha256Extensions = extensions;
    SCOPED_TRACE(extensions ? "SHA extensions where there are" : "portable code");
    for (size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 5u << 20}) {
      const std::string data = noise.substr(0, size);
      const std::string expected = Sha256sum(data);
      ASSERT_EQ(64u, expected.size());
      EXPECT_EQ(expected, Hex(data, data.size() + 1)) << size << " bytes whole";
      for (size_t piece : {1u, 7u, 64u, 4096u}) {
        if (size >= (1u << 20) && piece != 4096) continue;  // byte by byte only where it is quick
        EXPECT_EQ(expected, Hex(data, piece)) << size << " bytes in " << piece;
      }
    }
  }
  Sha256Extensions = true;
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Hex("abc", 3));
}

TEST(Sha256, ItsTextIsReadBackAndNothingElseIs) {
  unsigned char digest[kSha256Bytes];
  const std::string text = Hex("abc", 3);
  ASSERT_TRUE(Sha256Parse(text.c_str(), text.size(), digest));
  char again[kSha256Digits + 1];
  Sha256Text(digest, again);
  EXPECT_EQ(text, again);
  std::string upper = text;
  upper[0] = 'B';
  for (const std::string &bad : {text.substr(0, 63), text + "0", upper, std::string(63, '0') + "g", std::string("-")}) {
    EXPECT_FALSE(Sha256Parse(bad.c_str(), bad.size(), digest)) << bad;
  }
}

}  // namespace
