// SZDD speed and size, each figure a ratio against its anchor measured in the same run:
// decode against Debian's libmspack (file to file, through the streaming decoder the
// engine uses) and against a straightforward byte-at-a-time decoder (in memory);
// encode on every core against the encoder before it worked in pieces
// (szddreference.h: speed and size), against one core (the same bytes) and against
// Debian's mscompress; and the UNSQZ expansion (UNSQZ.DLL's streaming code) against
// gzip -d. Medians of 5 runs.
//   szdd_bench [WORKDIR]
#include <mspack.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "allcores.h"
#include "expandstream.h"
#include "szdd.h"
#include "szddreference.h"
#include "unsqzfile.h"

namespace {

std::string Slurp(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return "";
  std::fseek(file, 0, SEEK_END);
  std::string bytes(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

void Spill(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// 32 MiB of what a product holds: source text, binary code-like bytes, runs and noise.
std::string MixedInput() {
  std::mt19937 random(42);
  std::string out;
  const char* words[] = {"LxString", "Append", "const", "char*", "return", "void", "int", "Find",
                         "length", "buffer", "//", "{", "}", ";", "if", "(", ")", "=", "\r\n"};
  while (out.size() < 32u << 20) {
    switch (random() % 4) {
      case 0:
      case 1:
        for (int i = 0; i < 4000; ++i) {
          out += words[random() % (sizeof words / sizeof *words)];
          out += ' ';
        }
        break;
      case 2:
        for (int i = 0; i < 16000; ++i) out += static_cast<char>(random() % 16 == 0 ? random() : random() % 8);
        break;
      default:
        for (int i = 0; i < 3000; ++i) out += static_cast<char>(random());
        out += std::string(random() % 5000, static_cast<char>(random()));
    }
  }
  out.resize(32u << 20);
  return out;
}

// The decoder a first attempt would write: one byte in, one byte out, a ring buffer.
std::string StraightforwardDecode(const std::string& data) {
  size_t in = 14;
  auto next = [&](int* c) {
    if (in >= data.size()) return false;
    *c = static_cast<unsigned char>(data[in++]);
    return true;
  };
  const size_t length = static_cast<unsigned char>(data[10]) | static_cast<unsigned char>(data[11]) << 8 |
                        static_cast<size_t>(static_cast<unsigned char>(data[12])) << 16 |
                        static_cast<size_t>(static_cast<unsigned char>(data[13])) << 24;
  std::vector<unsigned char> window(4096, ' ');
  size_t pos = 4096 - 16;
  std::string out;
  out.reserve(length);
  int flags, a, b;
  while (out.size() < length && next(&flags)) {
    for (int bit = 0; bit < 8 && out.size() < length; ++bit) {
      if (flags & (1 << bit)) {
        if (!next(&a)) break;
        out.push_back(static_cast<char>(a));
        window[pos++ & 4095] = static_cast<unsigned char>(a);
      } else {
        if (!next(&a) || !next(&b)) break;
        const size_t from = a | ((b & 0xF0) << 4);
        for (int k = 0; k < (b & 0x0F) + 3; ++k) {
          const unsigned char c = window[(from + k) & 4095];
          out.push_back(static_cast<char>(c));
          window[pos++ & 4095] = c;
        }
      }
    }
  }
  return out;
}

constexpr int kRuns = 5;

double Seconds(const std::function<void()>& work) {
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[kRuns / 2];
}

// The engine's way: the streaming decoder between a file read and a file written.
bool ExpandFile(const std::string& from, const std::string& to, uint64_t size) {
  FILE* in = std::fopen(from.c_str(), "rb");
  FILE* out = std::fopen(to.c_str(), "wb");
  const ExpandResult result = in && out ? ExpandStream(
      PackMethod::Szdd, size,
      [in](char* buffer, size_t capacity, size_t* got) {
        *got = std::fread(buffer, 1, capacity, in);
        return !std::ferror(in);
      },
      [out](const char* data, size_t size) { return std::fwrite(data, 1, size, out) == size; })
                                        : ExpandResult::ReadFailed;
  if (in) std::fclose(in);
  if (out) std::fclose(out);
  return result == ExpandResult::Ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp";
  const std::string plain = dir + "/mixed.bin", packed = dir + "/mixed.bi_", peer = plain + "_";
  const std::string input = MixedInput();
  Spill(plain, input);

  // Encode: ours on every core (file to file) against the encoder before pieces, ours
  // on one core (the same bytes) and mscompress (which writes plain + "_").
  const double ours = Seconds([&] { Spill(packed, SzddEncode(Slurp(plain), 0, RunOnAllCores)); });
  const double oneCore = Seconds([&] { Spill(dir + "/one.bi_", SzddEncode(Slurp(plain))); });
  if (Slurp(dir + "/one.bi_") != Slurp(packed)) return 1;
  const double before = Seconds([&] { Spill(dir + "/before.bi_", ReferenceSzddEncode(Slurp(plain))); });
  const double beforeSize = static_cast<double>(Slurp(dir + "/before.bi_").size());
  const double theirs = Seconds([&] {
    std::remove(peer.c_str());
    if (std::system(("mscompress " + plain).c_str()) != 0) std::exit(1);
  });
  const double ourSize = static_cast<double>(Slurp(packed).size());
  const double peerSize = static_cast<double>(Slurp(peer).size());

  // Decode: ours, the straightforward one and libmspack, all file to file.
  const std::string compressed = Slurp(packed);
  std::string check;
  SzddError error;
  if (!SzddDecode(compressed, &check, &error) || check != input) return 1;
  if (StraightforwardDecode(compressed) != input) return 1;
  // Decoder against decoder in memory; against libmspack file to file, as it works.
  const double decode = Seconds([&] {
    std::string out;
    SzddError e;
    SzddDecode(compressed, &out, &e);
  });
  const double simple = Seconds([&] { StraightforwardDecode(compressed); });
  const double decodeFiles = Seconds([&] {
    if (!ExpandFile(packed, dir + "/ours.out", input.size())) std::exit(1);
  });
  if (Slurp(dir + "/ours.out") != input) return 1;
  msszdd_decompressor* mspack = mspack_create_szdd_decompressor(nullptr);
  const double libmspack = Seconds([&] {
    msszddd_header* header = mspack->open(mspack, const_cast<char*>(packed.c_str()));
    mspack->extract(mspack, header, const_cast<char*>((dir + "/mspack.out").c_str()));
    mspack->close(mspack, header);
  });
  mspack_destroy_szdd_decompressor(mspack);
  if (Slurp(dir + "/mspack.out") != input) return 1;

  // UNSQZ: the library's streaming expansion against gzip -d, file to file.
  const std::string gz = dir + "/mixed.gz";
  Spill(gz, UnsqzEncode(input));
  const double unsqz = Seconds([&] {
    if (ExpandUnsqzFile(gz.c_str(), (dir + "/unsqz.out").c_str()) != UnsqzResult::Ok) std::exit(1);
  });
  const double gunzip = Seconds([&] {
    if (std::system(("gzip -dc " + gz + " > " + dir + "/gunzip.out").c_str()) != 0) std::exit(1);
  });
  if (Slurp(dir + "/unsqz.out") != input) return 1;

  const double mib = 32.0;
  std::printf("SZDD on a 32 MiB mixed file (medians of %d runs, file to file)\n", kRuns);
  std::printf("encode: ours on %u cores %.2f s (%.1f MiB/s); the encoder before pieces %.2f s: %.1fx its speed (target >= 4x)\n",
              std::max(1u, std::thread::hardware_concurrency()), ours, mib / ours, before, before / ours);
  std::printf("        ours on one core %.2f s (the same bytes as on all cores): %.1fx\n", oneCore, oneCore / ours);
  std::printf("        mscompress %.2f s: %.1fx its speed (target >= 10x)\n", theirs, theirs / ours);
  std::printf("size:   ours %.0f bytes; the encoder before pieces %.0f bytes: %.6f of its size (target <= 1.002)\n",
              ourSize, beforeSize, ourSize / beforeSize);
  std::printf("        mscompress %.0f bytes: %.4f of its size (target <= 1)\n", peerSize, ourSize / peerSize);
  std::printf("decode: ours %.3f s (%.0f MiB/s), straightforward %.3f s, in memory: %.1fx (target >= 3x)\n",
              decode, mib / decode, simple, simple / decode);
  std::printf("        file to file (the streaming decoder): ours %.3f s, libmspack %.3f s: %.1fx its speed (target >= 15x)\n",
              decodeFiles, libmspack, libmspack / decodeFiles);
  std::printf("UNSQZ expand: ours %.3f s, gzip -d %.3f s: %.2fx its speed\n", unsqz, gunzip, gunzip / unsqz);
  for (const char* name : {"/one.bi_", "/before.bi_", "/mixed.bin", "/mixed.bin_", "/mixed.bi_", "/ours.out", "/mspack.out", "/mixed.gz",
                           "/unsqz.out", "/gunzip.out"}) {
    std::remove((dir + name).c_str());
  }
  return 0;
}
