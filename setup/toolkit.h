// String and path toolkit of SETUP: every path, list line and file name is a plain
// NUL-terminated byte string in the ANSI code page.
#pragma once
#include <cstddef>
#include <cstdint>

// Whitespace is exactly space, TAB, LF, VT, FF and CR; no byte from 0x80 up.
bool IsBlank(char c);

// 1 when both strings hold the same bytes (case matters), else 0.
int StrEqual(const char* a, const char* b);

// Field `field` (1-based) of `source` split at the first character of `delimiter`
// (";" when none is given). One delimiter at the very start is ignored and a delimiter
// at the very end opens no field. 1 with the field in `out` when it exists; 0 with an
// empty `out` when it does not; 0 with `out` untouched for a missing buffer or source
// or a field number below 1. `out` must take the whole source; it may be `source`.
// A working copy that cannot be allocated counts as a missing field.
int GetField(char* out, const char* source, const char* delimiter, int16_t field);

// Removes all whitespace anywhere in `s`; returns `s`.
char* RemoveWhitespace(char* s);

// Removes the whitespace at the start of `s`; returns `s`.
char* TrimLeft(char* s);

// `length` characters of `source` from `start`; the whole source when it is shorter
// than start + length. `out` must take the whole source.
void SubString(char* out, const char* source, int16_t start, int16_t length);

// How many positions of `s` hold `c`.
int16_t CountChar(const char* s, char c);

// Drive of a path that begins with a drive letter: 1 for A, 2 for B, ... 26 for Z.
int16_t DriveNumber(const char* path);

// The last backslash-separated component of `path` (the path itself without any
// backslash), in a buffer of the toolkit's own that the next call overwrites. It holds
// at most 15 characters; a longer component gives an empty result, never a cut name.
const char* FileNamePart(const char* path);

// The directory part of `path` up to and including its last backslash, upper-cased,
// in a buffer of the toolkit's own; empty without a backslash; a result longer than
// 179 characters is cut to 178. Windows only (ANSI upper-casing).
const char* DirPart(const char* path);

// 1 when a file (ordinary, read-only, hidden, system or archive; not a directory)
// exists at `path`, else 0. Leaves the current drive and directory alone. Windows only.
int FileExists(const char* path);

// Bounded copy: copies `src` into `dst` of `size` bytes and returns 1, or, when it
// does not fit, leaves `dst` empty and returns 0 (an over-long text is refused,
// never written past the buffer or cut).
int CopyBounded(char* dst, size_t size, const char* src);

// Bounded append with the same rule: 1, or 0 and `dst` unchanged.
int AppendBounded(char* dst, size_t size, const char* src);
