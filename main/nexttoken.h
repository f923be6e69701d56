// MAIN's command-line tokeniser.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kTokenTooLong = -1;

// Puts the n-th blank-separated token of `text` (from 1) into `dest` of `size` bytes
// and returns 1; puts the empty text there and returns 0 when `text` has fewer than n
// tokens or n is below 1; returns 0 and writes nothing with a missing text or
// destination. One blank at the start of `text` is ignored and every other blank ends
// a token (two blanks in a row enclose an empty token). A token that does not fit
// `size` is refused, never cut: `dest` stays empty and the result is kTokenTooLong.
int NextToken(const char* text, char* dest, size_t size, int16_t n);
