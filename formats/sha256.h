// SHA-256 (FIPS 180-4): the strong hash an installation records of every file it
// installed, so that what a later repair or uninstall takes for "the installed file"
// cannot be forged the way a CRC-32 can (four bytes fix a CRC-32). Plain C style, no
// run time: SETUP-sized programs take it too.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kSha256Bytes = 32;
constexpr int kSha256Digits = 64;  // as text: lower-case hexadecimal

struct Sha256 {
  uint32_t state[8];
  uint64_t bytes;
  unsigned char block[64];
};

void Sha256Begin(Sha256* hash);
void Sha256Update(Sha256* hash, const void* data, size_t size);
void Sha256End(Sha256* hash, unsigned char digest[kSha256Bytes]);

// The digest of `size` bytes at `data`, in one call.
void Sha256Of(const void* data, size_t size, unsigned char digest[kSha256Bytes]);

// Whether the processor's SHA extensions do the work where it has them (true); false
// runs the portable code everywhere (the tests try both).
extern bool Sha256Extensions;

// The digest as 64 lower-case hexadecimal digits and a NUL.
void Sha256Text(const unsigned char digest[kSha256Bytes], char text[kSha256Digits + 1]);
// 64 hexadecimal digits (lower-case only: the form Sha256Text writes) into a digest;
// false for anything else.
bool Sha256Parse(const char* text, size_t length, unsigned char digest[kSha256Bytes]);
