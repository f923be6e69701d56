// The format of the LZ expansion functions (SZDD): a 14-byte header ("SZDD", 88 F0 27
// 33, method 'A', the missing last character of the name, the expanded length as a
// little-endian 32-bit number) and LZSS data over a 4096-byte window that starts
// filled with blanks, written from position 4096 - 16. Each flag byte governs the
// next eight items, low bit first: 1 a literal byte, 0 a two-byte match of 3 to 18
// bytes at an absolute window position.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

constexpr size_t kSzddHeaderSize = 14;

enum class SzddError { None, NotSzdd, EndsEarly, TooLong, Corrupt };

// True when `data` begins with an SZDD header.
bool IsSzdd(const std::string& data);

// The expanded length that the header promises; -1 when `data` is not SZDD.
int64_t SzddPromisedLength(const std::string& data);

// Expands `data` into `out`. Strict: the output is exactly the header's length, data
// that ends before that (EndsEarly) or holds more than that (TooLong) is an error, and
// `out` is then empty.
bool SzddDecode(const std::string& data, std::string* out, SzddError* error);

// Runs job(0) ... job(count - 1), in any order and at once if it likes; returns when
// all are done.
using SzddRunner = std::function<void(size_t count, const std::function<void(size_t)>& job)>;

// Compresses `data` (an optimal parse over a hash-chained match search); the lz32
// functions and Debian's msexpand expand the result byte for byte. `lastChar` is the
// character that the compressed name form drops (0 when unknown). The work goes in
// SzddPieces(size) independent pieces (of 1 MiB), one after the other, or through
// `run` (threads, say): the result is the same bytes either way.
std::string SzddEncode(const std::string& data, char lastChar = 0, const SzddRunner& run = {});
size_t SzddPieces(size_t size);
