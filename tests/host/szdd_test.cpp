// The SZDD codec: round trips, Debian's mscompress and msexpand as peers both ways,
// and strictness about damaged or lying files.
#include <gtest/gtest.h>

#include "randombytes.h"

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "szdd.h"

namespace {

std::string Text(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    text += "int LxString::Find" + std::to_string(i % 37) + "(const char* what) const;  // line " +
            std::to_string(i) + "\r\n";
  }
  return text;
}

// Runs of every period from 1 to 9 (matches closer than 8 bytes are copied apart), each
// after enough text that the decoder's fast path takes them.
std::string Periods() {
  std::string out = Text(200);
  for (size_t period = 1; period <= 9; ++period) {
    for (size_t i = 0; i < 3000; ++i) out += static_cast<char>('a' + i % period);
    out += Text(3);
  }
  return out;
}

// Inputs that exercise the window: blanks that match the initial window, runs, text,
// noise, and lengths around the window size.
std::vector<std::string> Inputs() {
  return {"",
          "x",
          "ab",
          std::string(20, ' '),
          std::string(5000, ' '),
          std::string(100000, 'a'),
          RandomBytes(70000, 1),
          Text(3000),
          std::string(4095, 'q') + "tail",
          Text(50) + RandomBytes(5000, 2) + Text(50),
          std::string("\0\0\0\xff\xff\xff", 6),
          Periods()};
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/szddXXXXXX";
    path_ = mkdtemp(name);
  }
  ~TempFolder() { std::system(("rm -rf " + path_).c_str()); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(Szdd, RoundTripsATableOfInputs) {
  for (const std::string& input : Inputs()) {
    const std::string packed = SzddEncode(input, 'T');
    EXPECT_EQ(static_cast<int64_t>(input.size()), SzddPromisedLength(packed));
    EXPECT_EQ('T', packed[9]);
    std::string out;
    SzddError error;
    ASSERT_TRUE(SzddDecode(packed, &out, &error)) << input.size();
    EXPECT_EQ(input, out) << input.size();
  }
}

// A file of several search pieces: the same bytes whether the pieces run one after the
// other, backwards, or all at once on threads, and they decode back.
TEST(Szdd, ThePiecesOfTheSearchGiveTheSameBytesInAnyOrderAndAtOnce) {
  std::string input;
  for (int i = 0; input.size() < (5u << 19); ++i) input += Text(400) + RandomBytes(20000, i) + std::string(3000, 'r');
  ASSERT_GT(SzddPieces(input.size()), 2u);
  const std::string alone = SzddEncode(input, 'X');
  const std::string backwards = SzddEncode(input, 'X', [](size_t count, const std::function<void(size_t)>& job) {
    for (size_t k = count; k-- > 0;) job(k);
  });
  const std::string threads = SzddEncode(input, 'X', [](size_t count, const std::function<void(size_t)>& job) {
    std::vector<std::thread> all;
    for (size_t k = 0; k < count; ++k) all.emplace_back(job, k);
    for (std::thread& t : all) t.join();
  });
  EXPECT_EQ(alone, backwards);
  EXPECT_EQ(alone, threads);
  std::string out;
  SzddError error;
  ASSERT_TRUE(SzddDecode(alone, &out, &error));
  EXPECT_EQ(input, out);
}

TEST(Szdd, BlanksMatchTheInitialWindow) {
  // A file that begins with blanks needs no literals for them.
  const std::string packed = SzddEncode(std::string(36, ' '));
  EXPECT_LT(packed.size(), kSzddHeaderSize + 6u);
}

// Debian's mscompress writes garbage for inputs shorter than 16 bytes, and msexpand
// adds a stray byte to an empty file: the peers are asked only what they do right.
TEST(Szdd, MscompressOutputDecodesAndMsexpandExpandsOurs) {
  TempFolder dir;
  int index = 0;
  for (const std::string& input : Inputs()) {
    if (input.size() < 17) continue;
    const std::string name = dir / ("in" + std::to_string(index++));
    Spill(name, input);
    ASSERT_EQ(0, std::system(("mscompress " + name + " 2>/dev/null").c_str()));
    std::string out;
    SzddError error;
    ASSERT_TRUE(SzddDecode(Slurp(name + "_"), &out, &error)) << input.size();
    EXPECT_EQ(input, out) << input.size();

    Spill(name + ".ours", SzddEncode(input));
    ASSERT_EQ(0, std::system(("msexpand < " + name + ".ours > " + name + ".back 2>/dev/null").c_str()));
    EXPECT_EQ(input, Slurp(name + ".back")) << input.size();
    // No worse than the peer.
    EXPECT_LE(SzddEncode(input).size(), Slurp(name + "_").size()) << input.size();
  }
}

// The demo product's files: they round-trip, and pack no worse than mscompress packs them.
TEST(Szdd, TheDemoProductRoundTripsAndPacksNoWorseThanMscompress) {
  TempFolder dir;
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DEMO_DIR "/product")) {
    if (!entry.is_regular_file()) continue;
    const std::string input = Slurp(entry.path().string());
    const std::string packed = SzddEncode(input);
    std::string out;
    SzddError error;
    ASSERT_TRUE(SzddDecode(packed, &out, &error)) << entry.path();
    EXPECT_EQ(input, out) << entry.path();
    const std::string copy = dir / ("f" + std::to_string(checked++));
    Spill(copy, input);
    ASSERT_EQ(0, std::system(("mscompress " + copy + " 2>/dev/null").c_str()));
    EXPECT_LE(packed.size(), Slurp(copy + "_").size()) << entry.path();
  }
  EXPECT_GT(checked, 8);
}

TEST(Szdd, DamagedOrLyingFilesAreRefused) {
  const std::string input = Text(400);
  const std::string good = SzddEncode(input);
  std::string longer = good, shorter = good;
  longer[10] = static_cast<char>(longer[10] + 1);    // promises a byte more than it holds
  shorter[10] = static_cast<char>(shorter[10] - 1);  // promises a byte less
  const struct {
    std::string data;
    SzddError error;
  } cases[] = {
      {good.substr(0, good.size() / 2), SzddError::EndsEarly},
      {good.substr(0, kSzddHeaderSize), SzddError::EndsEarly},
      {longer, SzddError::EndsEarly},
      {shorter, SzddError::TooLong},
      {good + "xyz", SzddError::TooLong},
      {"SZDD", SzddError::NotSzdd},
      {"plain text, not compressed", SzddError::NotSzdd},
  };
  for (const auto& c : cases) {
    std::string out = "untouched";
    SzddError error = SzddError::None;
    EXPECT_FALSE(SzddDecode(c.data, &out, &error)) << c.data.size();
    EXPECT_EQ(c.error, error) << c.data.size();
    EXPECT_TRUE(out.empty());
  }
  EXPECT_EQ(-1, SzddPromisedLength("plain"));
}

}  // namespace
