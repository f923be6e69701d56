// What the SHA-256 of every installed file costs: its speed against the CRC-32 the copy
// computes anyway and against a plain memory copy of the same bytes (the floor of any
// copy), over 64 MiB of noise. Medians of 5 runs.
//   hash_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "crc32.h"
#include "sha256.h"

namespace {

double MedianSeconds(const std::function<void()>& work) {
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(runs.begin(), runs.end());
  return runs[2];
}

}  // namespace

int main() {
  std::string data(64u << 20, '\0');
  std::mt19937 random(7);
  for (char& c : data) c = static_cast<char>(random());
  std::string copy(data.size(), '\0');
  volatile uint32_t sink = 0;
  const double copied = MedianSeconds([&] { std::memcpy(&copy[0], data.data(), data.size()); sink = copy[12345]; });
  const double crc = MedianSeconds([&] { sink = Crc32(data); });
  const double sha = MedianSeconds([&] {
    Sha256 hash;
    Sha256Begin(&hash);
    // In the engine's pieces (1 MiB, as it writes them).
    for (size_t at = 0; at < data.size(); at += 1u << 20) Sha256Update(&hash, data.data() + at, 1u << 20);
    unsigned char digest[kSha256Bytes];
    Sha256End(&hash, digest);
    sink = digest[0];
  });
  const double mib = static_cast<double>(data.size()) / (1u << 20);
  std::printf("| what | MiB/s | against SHA-256 |\n|---|---|---|\n");
  std::printf("| SHA-256 (formats/sha256.cpp) | %.0f | 1.00 |\n", mib / sha);
  std::printf("| CRC-32 (formats/crc32.cpp) | %.0f | %.2f |\n", mib / crc, sha / crc);
  std::printf("| memory copy | %.0f | %.2f |\n", mib / copied, sha / copied);
  return 0;
}
